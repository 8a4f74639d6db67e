# The hardening Debian builds its packages with: stack protector, checked string and memory
# functions (they need the optimiser, so not in Debug builds), and a read-only relocation table
# bound at start. On for every Linux build, so the packages ship what the tests ran; sanitizer
# builds keep their own instrumentation instead.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT RW_SANITIZE AND NOT RW_BUILD_FUZZ
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-fstack-protector-strong)
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
