/*
 * Copies each access unit that rkv's splitter finds into its own byte vector, in the form
 * rkv::stored_access_unit gives it.
 */
#include "tools/rkvwriter/access_units.h"

namespace rkvtools {

std::vector<Bytes> split_access_units(const Bytes& stream, Codec codec) {
  std::vector<Bytes> units;
  Bytes widened;
  for (const rkv::access_unit_t& unit : rkv::split_access_units(stream.data(), stream.size(), codec)) {
    const auto stored = rkv::stored_access_unit(stream.data(), unit, widened);
    units.emplace_back(stored.begin(), stored.end());
  }
  return units;
}

}  // namespace rkvtools
