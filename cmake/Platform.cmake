# Settings that differ between the native Linux build and the Windows cross builds (32 and 64-bit).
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
    # Tests of the cross build run under Wine, with a prefix of their own inside the build folder,
    # by the Wine loader of the build's word size: Debian's `wine` starts 32-bit programs (only
    # where the kernel runs 32-bit Linux programs), its 64-bit loader runs on every machine.
    set(RW_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      find_program(RW_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
      find_program(RW_WINE NAMES wine64)
      set(RW_WINEARCH win64)
    else()
      find_program(RW_WINE NAMES wine)
      set(RW_WINEARCH win32)
    endif()
    if(NOT RW_WINE)
      set(RW_WINE wine)  # missing until scripts/setup.sh has run; the tests say so then
    endif()
    # 64-bit Wine starts a program's child programs with the loader it is told of.
    set(RW_WINELOADER "")
    if(RW_WINEARCH STREQUAL "win64")
      set(RW_WINELOADER ${RW_WINE})
    endif()
    # The build's program folder as Wine sees it (drive Z: is the root of the file system).
    string(REPLACE "/" "\\" RW_WINEPATH "Z:${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
  endif()
endif()
