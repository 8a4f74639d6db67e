// A component library for the loader tests: registers "uid.impl.nexa_test.alpha" (a counter with
// self slots add and value) from its static initialiser while it loads.
#include <nexa/type_tables.h>

#include "tests/nexa/test_types.h"

namespace {

nexatest::counter_tables_t alpha_tables{};

int register_types() {
  nexatest::register_counter(alpha_tables, "uid.impl.nexa_test.alpha");
  return 0;
}

[[maybe_unused]] const int registered = register_types();

}  // namespace
