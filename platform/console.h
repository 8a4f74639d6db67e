#pragma once
// Standard output for programs whose libraries print diagnostics there.
#include <cstdio>

namespace platform {

// Returns a stream on the process's original standard output and points the C runtime's
// stdout at standard error from then on, so that diagnostic prints no longer mix with the
// program's own output; stdout is unbuffered from then on, as standard error is, so the two
// keep their order. Null when that is not possible (stdout is then left as it was).
std::FILE* divert_standard_output();

// Returns a stream on the process's original standard error and sends what the C runtime's
// stdout and stderr get from then on to the null device: diagnostics printed by libraries no
// longer show, while the program keeps a way to name its own errors. Null when that is not
// possible (nothing is changed then).
std::FILE* silence_diagnostics();

bool is_terminal(std::FILE* stream);

}  // namespace platform
