# Debian packages of the suite, one per install component (Linux builds; a Windows build makes
# its installer instead, cmake/WindowsInstaller.cmake):
#   cmake --build build --target package      (or: cd build && cpack)
#
#   libnexa1          runtime      libnexa.so.1 in the multiarch library folder
#   libnexa-dev       development  libnexa.so, nexa's headers, CMake package and pkg-config file,
#                                  the public headers of the component types, the examples
#   reelwright-tools  tools        the programs without a window, the utility plug-in, its
#                                  component libraries and list file (private folder)
#   reelwright        window       the converter's window, its desktop entry and icon
#
# libnexa is public: other people build component libraries and hosts against it
# (find_package(nexa CONFIG), pkg-config), so it carries a soname, a Debian library name and a
# symbols file (package/libnexa1.symbols) that names the version each export came in.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.cmake)
  return()
endif()
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_CROSSCOMPILING)
  return()
endif()

set(RW_PACKAGE_CONTACT "Reelwright suite maintainers <maintainers@reelwright.invalid>"
    CACHE STRING "Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME reelwright)
set(CPACK_PACKAGE_VENDOR "Reelwright")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${RW_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build is RelWithDebInfo by default; what ships is stripped.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime tools window development)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE reelwright)

set(RW_RUNTIME_PACKAGE libnexa${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${RW_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${RW_DEVELOPMENT_PACKAGE})  # named in Install.cmake
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME reelwright-tools)
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME reelwright)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION video)
set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION video)

# Descriptions: a synopsis, then lines short enough for dpkg and apt to show unwrapped.
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "component runtime of the Reelwright suite\n\
nexa loads the component libraries named in a program's list file and\n\
runs their typed components: callbacks, strands, timers and containers.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "component runtime of the Reelwright suite - development files\n\
nexa's public headers, its CMake package (find_package(nexa CONFIG)\n\
gives nexa::nexa) and its pkg-config file, for writing component\n\
libraries and their hosts; the contracts of the utility plug-in and of\n\
the component libraries of reelwright-tools, and examples.")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "Reelwright command-line programs for rkv recordings\n\
reelwright-cli converts rkv recordings of networked video devices to AVI\n\
files: StreamPacker copies the video (H.264, or H.265 when asked to keep\n\
it); the ffmpeg program re-encodes H.265 into MPEG-4. utility-cli hosts the\n\
utility plug-in on nexa: playback, recording, recovery and frame capture\n\
of rkv recordings, device search and configuration, push service and name\n\
service. None of them needs a display.")
set(CPACK_COMPONENT_WINDOW_DESCRIPTION
    "converter window for rkv recordings of the Reelwright suite\n\
The converter's window: add rkv recordings of networked video devices to\n\
its list, convert them to AVI files and follow each file's progress and\n\
the log. It starts the converter programs of reelwright-tools.")

# Each package's own copy of what it came from: copyright and changelog in its doc folder.
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/copyright.in ${CMAKE_BINARY_DIR}/package/copyright
               @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/changelog.in ${CMAKE_BINARY_DIR}/package/changelog
               @ONLY)
execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/package/changelog)
foreach(_component runtime development tools window)
  string(TOUPPER ${_component} _upper)
  install(FILES ${CMAKE_BINARY_DIR}/package/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${_upper}_PACKAGE_NAME}
          COMPONENT ${_component} EXCLUDE_FROM_ALL)
endforeach()

# What dpkg needs to know of the public library: its symbols with the version each came in
# (dependents get the version their use needs), the shlibs line for tools that read no symbols
# file, and the trigger through which dpkg runs ldconfig once after installing or removing it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/libnexa1.symbols
               ${CMAKE_BINARY_DIR}/package/runtime/symbols COPYONLY)
file(WRITE ${CMAKE_BINARY_DIR}/package/runtime/shlibs
     "libnexa ${PROJECT_VERSION_MAJOR} ${RW_RUNTIME_PACKAGE} (>= ${PROJECT_VERSION})\n")
file(WRITE ${CMAKE_BINARY_DIR}/package/runtime/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/package/runtime/symbols
    ${CMAKE_BINARY_DIR}/package/runtime/shlibs ${CMAKE_BINARY_DIR}/package/runtime/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack adds maintainer scripts calling ldconfig to a package with a library below /usr/lib;
# the trigger above does that job, so the scripts are taken out again after packing, and the
# package gets the Multi-Arch field CPack has no setting for.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package/finish_runtime_package.cmake)

# Everything built together is installed together: each package needs its siblings of the same
# version.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_TOOLS_DEPENDS runtime)
set(CPACK_COMPONENT_WINDOW_DEPENDS tools)
# nexaConfig.cmake asks for Boost's headers and nexa's headers include Asio's.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libboost-dev (>= 1.74)")
# Debian's libraries (Qt, libavcodec, libavformat, libyuv, pugixml, the C++ runtime) come from
# what the binaries link. libnexa.so.1 lies in another package of ours, so dpkg-shlibdeps is shown
# the build's copy to read and names no package for it; the component dependency above does.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
# StreamPacker writes its containers with libavformat (a library dependency, found above); the
# ffmpeg program is needed only for the re-encode of H.265 recordings into MPEG-4, which
# --keep-h265 and the window's check box do without, so it is recommended, not required.
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS "ffmpeg")
# The window's Chinese texts need a CJK font to show as more than boxes.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")

# `package_source` packs the source tree: without build trees and Git's own data.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/_CPack_Packages/")

include(CPack)
