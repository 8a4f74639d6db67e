#include "utility/runtime_types.h"

namespace utility {

vtbl_m* waited_type(nexa::type_binding_t& type, std::uint32_t timeout_ms) {
  // A registered type answers at once; the clock only runs for one that is not there yet.
  if (vtbl_m* table = type.get()) return table;
  return type.wait(timeout_ms);
}

}  // namespace utility
