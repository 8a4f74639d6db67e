#pragma once
// CMD5Crypt: the MD5 message digest of RFC 1321, fed in pieces.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utility {

class CMD5Crypt {
 public:
  using digest_t = std::array<std::uint8_t, 16>;

  CMD5Crypt() { reset(); }

  void reset();
  void update(const void* data, std::size_t size);
  // The digest of everything fed since the last reset; the object is reset afterwards.
  digest_t finish();

  // The 32 hexadecimal digits of the text's digest, high nibble first, digits 0-9 and A-F.
  static std::string hex_upper(std::string_view text);

 private:
  void transform(const std::uint8_t block[64]);

  std::uint32_t state_[4] = {};
  std::uint64_t bit_count_ = 0;
  std::uint8_t buffer_[64] = {};
};

}  // namespace utility
