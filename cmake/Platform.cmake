# Settings that differ between the native Linux build and the 32-bit Windows cross build.
if(WIN32)
  # Asio and the Win32 side of the platform layer need Windows 7 APIs at least.
  add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE NOMINMAX
                          WIN32_LEAN_AND_MEAN)
  # Static runtime: the programs and DLLs need no libgcc/libstdc++/winpthread DLL beside them.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -static")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " -static")
  # Windows library names carry no prefix: nexa.dll, not libnexa.dll.
  set(CMAKE_SHARED_LIBRARY_PREFIX "")
  set(CMAKE_SHARED_MODULE_PREFIX "")

  if(CMAKE_CROSSCOMPILING)
    # Tests of the cross build run under Wine, with a prefix of their own inside the build folder.
    set(RW_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
  endif()
endif()
