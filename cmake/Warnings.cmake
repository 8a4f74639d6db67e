# Warnings as errors on our own code; outside code (GoogleTest, Boost) is built without them.
function(rw_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wnon-virtual-dtor -Wcast-qual
    -Wformat=2 -Wundef -Werror)
endfunction()
