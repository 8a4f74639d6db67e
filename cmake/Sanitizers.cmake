# RW_SANITIZE=address,undefined (or thread) instruments every target of the build.
if(RW_SANITIZE)
  add_compile_options(-fsanitize=${RW_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${RW_SANITIZE})
  # GCC notes that TSan does not model standalone fences (Asio's handler recycling uses one);
  # the note is not about our code, so it must not fail the build.
  if(RW_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan)
  endif()
endif()

# Fuzz builds instrument every library for coverage, so the fuzzer sees inside the code it
# exercises, not only the entry point.
if(RW_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
