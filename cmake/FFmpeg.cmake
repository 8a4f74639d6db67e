# The FFmpeg libraries the suite links, as two targets for every platform:
#   rw_libavcodec   libavcodec + libavutil                (utility-cli's capture)
#   rw_libavformat  libavformat + libavcodec + libavutil  (StreamPacker)
# Linux takes Debian's through pkg-config. A Windows build takes the ones scripts/setup.sh
# builds from Debian's source of the same FFmpeg (scripts/build-windows-ffmpeg.sh): their DLLs
# and the ffmpeg program are copied beside the build's programs, installed with them, and their
# licence notice goes along.
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(RW_LIBAVCODEC REQUIRED IMPORTED_TARGET libavcodec libavutil)
  pkg_check_modules(RW_LIBAVFORMAT REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
  add_library(rw_libavcodec INTERFACE)
  target_link_libraries(rw_libavcodec INTERFACE PkgConfig::RW_LIBAVCODEC)
  add_library(rw_libavformat INTERFACE)
  target_link_libraries(rw_libavformat INTERFACE PkgConfig::RW_LIBAVFORMAT)
  return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_rw_ffmpeg_triplet x86_64-w64-mingw32)
else()
  set(_rw_ffmpeg_triplet i686-w64-mingw32)
endif()
set(RW_WINDOWS_FFMPEG_DIR /usr/local/lib/reelwright/ffmpeg-${_rw_ffmpeg_triplet} CACHE PATH
    "FFmpeg built for this Windows build by scripts/build-windows-ffmpeg.sh")
if(NOT EXISTS ${RW_WINDOWS_FFMPEG_DIR}/.built)
  message(FATAL_ERROR "No FFmpeg for ${_rw_ffmpeg_triplet} in ${RW_WINDOWS_FFMPEG_DIR}: "
                      "scripts/setup.sh builds it (scripts/build-windows-ffmpeg.sh)")
endif()
# Rebuilt FFmpeg (new source version): CMake configures again and copies the new DLLs.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${RW_WINDOWS_FFMPEG_DIR}/.built)

foreach(_library avutil avcodec avformat)
  file(GLOB _dll ${RW_WINDOWS_FFMPEG_DIR}/bin/${_library}-*.dll)
  add_library(rw_ffmpeg_${_library} SHARED IMPORTED)
  set_target_properties(rw_ffmpeg_${_library} PROPERTIES
    IMPORTED_LOCATION ${_dll}
    IMPORTED_IMPLIB ${RW_WINDOWS_FFMPEG_DIR}/lib/lib${_library}.dll.a
    INTERFACE_INCLUDE_DIRECTORIES ${RW_WINDOWS_FFMPEG_DIR}/include)
endforeach()
add_library(rw_libavcodec INTERFACE)
target_link_libraries(rw_libavcodec INTERFACE rw_ffmpeg_avcodec rw_ffmpeg_avutil)
add_library(rw_libavformat INTERFACE)
target_link_libraries(rw_libavformat INTERFACE rw_ffmpeg_avformat rw_ffmpeg_avcodec rw_ffmpeg_avutil)

# Windows finds a program's DLLs beside it: every DLL of the build (the ffmpeg program needs
# libavfilter and libswscale too) and the program itself go into the build's program folder,
# as the converter looks for its ffmpeg beside itself.
file(GLOB RW_WINDOWS_FFMPEG_DLLS ${RW_WINDOWS_FFMPEG_DIR}/bin/*.dll)
set(RW_WINDOWS_FFMPEG_PROGRAM ${RW_WINDOWS_FFMPEG_DIR}/bin/ffmpeg.exe)
file(COPY ${RW_WINDOWS_FFMPEG_DLLS} ${RW_WINDOWS_FFMPEG_PROGRAM}
     DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
install(FILES ${RW_WINDOWS_FFMPEG_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(PROGRAMS ${RW_WINDOWS_FFMPEG_PROGRAM} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(DIRECTORY ${RW_WINDOWS_FFMPEG_DIR}/share/licenses/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/licenses/ffmpeg COMPONENT tools)
