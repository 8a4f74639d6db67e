# GoogleTest: Debian's library on Linux; compiled from Debian's sources for the cross build.
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# One test program; every test case becomes a ctest entry. Discovery runs when the tests run,
# which also works for the Windows programs started through Wine.
#   rw_add_gtest(TARGET SOURCE... [LABELS LABEL...])
# Every case carries the program's labels (ctest -L): `unit` (the default: fast, no outside
# program), `e2e` (runs our programs and ffmpeg), `netns` (network namespaces, root only),
# `window` (a real window: Qt offscreen or Wine's X server).
function(rw_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "LABELS")
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  rw_warnings(${target})
  target_link_libraries(${target} PRIVATE GTest::gtest_main GTest::gtest)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                       PROPERTIES LABELS "${ARG_LABELS}")
endfunction()
