# RW_SANITIZE=address,undefined (or thread) instruments every target of the build.
if(RW_SANITIZE)
  add_compile_options(-fsanitize=${RW_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${RW_SANITIZE})
endif()

# Fuzz builds instrument every library for coverage, so the fuzzer sees inside the code it
# exercises, not only the entry point.
if(RW_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
