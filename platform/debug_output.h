#pragma once
// A line for a debugger watching the process, unseen otherwise.
namespace platform {

// Windows hands the text to an attached debugger; systems without such a channel drop it.
void debug_output(const char* text);

}  // namespace platform
