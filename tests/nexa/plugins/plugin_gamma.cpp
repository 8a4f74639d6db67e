// A component library for the loader tests that the list file does not name: registers
// "uid.impl.nexa_test.gamma" (a counter, like alpha) only when a test loads it by name, so that
// the type is still missing when that test begins, whatever the tests before it loaded.
#include <nexa/type_tables.h>

#include "tests/nexa/test_types.h"

namespace {

nexatest::counter_tables_t gamma_tables{};

int register_types() {
  nexatest::register_counter(gamma_tables, "uid.impl.nexa_test.gamma");
  return 0;
}

[[maybe_unused]] const int registered = register_types();

}  // namespace
