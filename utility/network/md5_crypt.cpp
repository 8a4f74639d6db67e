/*
 * Computes an MD5 digest from input given in pieces. update copies bytes into a 64-byte buffer and
 * passes each full block to transform, which mixes it into the four-word state. finish pads the
 * input and appends its bit length through update, so the last block is mixed in the same way. It
 * then reads the state out as little-endian bytes and resets the object. A digest needs reset
 * (done by the constructor), then any number of updates, then finish; hex_upper runs that sequence
 * on one text.
 */
#include "utility/network/md5_crypt.h"

#include <algorithm>
#include <cstring>

namespace utility {

namespace {

constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

constexpr int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

std::uint32_t rotate_left(std::uint32_t value, int bits) {
  // The shift counts used here come from kShifts and lie between 4 and 23, so neither shift is by
  // 0 or 32 bits.
  return (value << bits) | (value >> (32 - bits));
}

}  // namespace

void CMD5Crypt::reset() {
  state_[0] = 0x67452301;
  state_[1] = 0xefcdab89;
  state_[2] = 0x98badcfe;
  state_[3] = 0x10325476;
  bit_count_ = 0;
}

void CMD5Crypt::transform(const std::uint8_t block[64]) {
  std::uint32_t words[16];
  for (int i = 0; i < 16; ++i) {
    // Each word is four block bytes in little-endian order: the first byte is the lowest.
    words[i] = static_cast<std::uint32_t>(block[i * 4]) |
               static_cast<std::uint32_t>(block[i * 4 + 1]) << 8 |
               static_cast<std::uint32_t>(block[i * 4 + 2]) << 16 |
               static_cast<std::uint32_t>(block[i * 4 + 3]) << 24;
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f = 0;
    int g = 0;
    // There are four rounds of 16 steps, each with its own mixing function and word order; for
    // example, step 17 uses g = (85 + 1) % 16 = 6.
    switch (i / 16) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
    }
    const std::uint32_t next = b + rotate_left(a + f + kSines[i] + words[g], kShifts[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void CMD5Crypt::update(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The buffer's fill is taken before the count grows: after 70 bytes, bit_count_ is 560, so used
  // is 70 % 64 = 6.
  std::size_t used = static_cast<std::size_t>((bit_count_ / 8) % 64);
  bit_count_ += static_cast<std::uint64_t>(size) * 8;
  while (size > 0) {
    const std::size_t take = std::min<std::size_t>(64 - used, size);
    std::memcpy(buffer_ + used, bytes, take);
    used += take;
    bytes += take;
    size -= take;
    if (used == 64) {
      transform(buffer_);
      used = 0;
    }
  }
}

CMD5Crypt::digest_t CMD5Crypt::finish() {
  // The length is saved before padding, because update raises bit_count_.
  const std::uint64_t bits = bit_count_;
  // The first byte is 0x80 and the rest are zero; the largest pad is 64 bytes, when used is 56.
  std::uint8_t padding[72] = {0x80};
  const std::size_t used = static_cast<std::size_t>((bits / 8) % 64);
  // The padded length must end 8 bytes short of a block. With used 60, pad is 60; 120 bytes plus
  // the 8 length bytes make two blocks.
  const std::size_t pad = used < 56 ? 56 - used : 120 - used;
  update(padding, pad);
  std::uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  update(length, sizeof length);
  digest_t digest{};
  for (int i = 0; i < 16; ++i) {
    // Byte i is byte i % 4 of word i / 4, lowest byte first.
    digest[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(state_[i / 4] >> (8 * (i % 4)));
  }
  // The object is reset so it can start a new digest at once.
  reset();
  return digest;
}

std::string CMD5Crypt::hex_upper(std::string_view text) {
  CMD5Crypt md5;
  md5.update(text.data(), text.size());
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (std::uint8_t byte : md5.finish()) {
    // The high nibble is written first, so byte 0x3A gives "3A".
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

}  // namespace utility
