#include "tools/rkvwriter/access_units.h"

namespace rkvtools {

std::vector<Bytes> split_access_units(const Bytes& stream, Codec codec) {
  std::vector<Bytes> units;
  for (const rkv::access_unit_t& unit : rkv::split_access_units(stream.data(), stream.size(), codec)) {
    units.push_back(rkv::stored_access_unit(stream.data(), unit));
  }
  return units;
}

}  // namespace rkvtools
