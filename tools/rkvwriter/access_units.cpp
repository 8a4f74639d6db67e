#include "tools/rkvwriter/access_units.h"

namespace rkvtools {
namespace {

int nal_type(std::uint8_t first_header_byte, Codec codec) {
  return codec == Codec::h264 ? (first_header_byte & 0x1F) : ((first_header_byte >> 1) & 0x3F);
}

constexpr int kDelimiterH264 = 9;
constexpr int kDelimiterH265 = 35;

// Offsets of the first header byte of every NAL unit (after a 3- or 4-byte start code).
std::vector<std::size_t> nal_starts(const Bytes& stream) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i + 3 < stream.size(); ++i) {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
      starts.push_back(i + 3);
      i += 2;
    }
  }
  return starts;
}

}  // namespace

std::vector<Bytes> split_access_units(const Bytes& stream, Codec codec) {
  const int delimiter = codec == Codec::h264 ? kDelimiterH264 : kDelimiterH265;
  std::vector<std::size_t> unit_starts;
  for (std::size_t start : nal_starts(stream)) {
    // Only a delimiter behind a 4-byte start code opens an access unit.
    if (start >= 4 && stream[start - 4] == 0 && nal_type(stream[start], codec) == delimiter) {
      unit_starts.push_back(start - 4);
    }
  }
  std::vector<Bytes> units;
  for (std::size_t i = 0; i < unit_starts.size(); ++i) {
    const std::size_t end = i + 1 < unit_starts.size() ? unit_starts[i + 1] : stream.size();
    units.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(unit_starts[i]),
                       stream.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return units;
}

bool is_key_access_unit(const Bytes& access_unit, Codec codec) {
  for (std::size_t start : nal_starts(access_unit)) {
    if (start >= access_unit.size()) continue;
    const int type = nal_type(access_unit[start], codec);
    if (codec == Codec::h264 ? type == 5 : (type >= 16 && type <= 21)) return true;
  }
  return false;
}

}  // namespace rkvtools
