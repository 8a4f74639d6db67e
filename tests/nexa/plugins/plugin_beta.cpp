// A component library for the loader tests: while it loads it asks nexa to load another library
// (an ordinary load, even when this library came from the list file) and registers
// "uid.impl.nexa_test.beta", whose one type-wide slot tells whether that load succeeded.
#include <cstdint>

#include <nexa/bio.h>
#include <nexa/bio_base.h>
#include <nexa/type_tables.h>

namespace {

struct beta_t : nexa::bio_base_t<beta_t> {};

void* nested_handle = nullptr;

std::int32_t nested_load_ok() { return nested_handle ? 1 : 0; }

nexa::type_tables_t<1> beta_tables{};

int register_types() {
  nested_handle = _bio_load_lib_("nexa_test_plugin_alpha.dll");
  nexa::register_type<beta_t>(beta_tables, "uid.impl.nexa_test.beta",
                              {nexa::as_slot(&nested_load_ok)});
  return 0;
}

[[maybe_unused]] const int registered = register_types();

}  // namespace
