# Debian packages of the suite, one per install component (Linux builds only):
#   cmake --build build --target package      (or: cd build && cpack)
#
#   reelwright-nexa      runtime      libnexa.so
#   reelwright-tools     tools        the programs, the utility plug-in, its component libraries
#   reelwright-nexa-dev  development  nexa's headers, CMake package and pkg-config file
#
# libnexa.so carries no versioned soname, so a Debian library name (libnexaN) would promise an
# ABI versioning the library does not have; the suite's own prefix keeps the generic names
# ("nexa", "tools") apart from anything else in the archive.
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
set(CPACK_COMPONENTS_ALL runtime tools development)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME reelwright-nexa)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME reelwright-tools)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME reelwright-nexa-dev)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION video)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)

# Descriptions: a synopsis, then lines short enough for dpkg and apt to show unwrapped.
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "nexa component runtime of the Reelwright suite\n\
nexa loads the component libraries named in a program's list file and\n\
runs their typed components: callbacks, strands, timers and containers.")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "Reelwright programs: rkv recordings to AVI, and the utility plug-in\n\
reelwright-cli and the reelwright window convert rkv recordings of\n\
networked video devices to AVI files, with StreamPacker (H.264) or\n\
ffmpeg (H.265). utility-cli hosts the utility plug-in on nexa: playback,\n\
recording, recovery and frame capture of rkv recordings, device search\n\
and configuration, push service and name service.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "development files of the nexa component runtime\n\
nexa's public headers, its CMake package (find_package(nexa CONFIG)\n\
gives nexa::nexa) and its pkg-config file, for writing component\n\
libraries and their hosts.")

# Both dependent packages need the very libnexa.so they were built with.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_TOOLS_DEPENDS runtime)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
# Debian's libraries (Qt, libavcodec, libyuv, pugixml, the C++ runtime) come from what the
# binaries link. libnexa.so lies in another package of ours, so dpkg-shlibdeps is shown the
# build's copy to read and names no package for it; the component dependency above does.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
# The converter hands H.265 recordings to the ffmpeg program (H.264 needs only StreamPacker),
# and the window's Chinese texts need a CJK font to show as more than boxes.
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS "ffmpeg, fonts-wqy-microhei | fonts-noto-cjk")

# `package_source` packs the source tree: without build trees and Git's own data.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/_CPack_Packages/")

include(CPack)
