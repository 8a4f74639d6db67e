# What `cmake --install` lays out, in four components:
#   runtime      libnexa.so.1 / nexa.dll
#   tools        the programs without a window (reelwright-cli, StreamPacker, utility-cli), the
#                utility plug-in, the component libraries it and its hosts load, the list files
#   window       the converter's window, its desktop entry and icon
#   development  libnexa.so, nexa's public headers, its CMake package (find_package(nexa CONFIG)
#                -> nexa::nexa) and its pkg-config file; the contracts of the component types
#                the tools package ships (the utility plug-in's, the bitmap, XML document and
#                UDP socket types': their public headers beside nexa's), and the examples
# On Linux the plug-in, the component libraries and the list files go to the private folder
# lib/<triplet>/reelwright, where nexa looks for them (and the system's library search does
# not); on Windows every DLL and list file sits beside the programs, where LoadLibraryA finds it.
include(CMakePackageConfigHelpers)

set(RW_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/nexa)

install(TARGETS nexa EXPORT nexaTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/nexa/include/nexa
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
# A host of the plug-in or of a component library needs its contract and nothing of its sources:
# the headers go beside nexa's, so that nexa::nexa (or nexa.pc) finds them too.
foreach(_contract utility/include/utility companions/yuvbitmap/include/yuvbitmap
                  companions/tagtree/include/tagtree companions/wirekit/include/wirekit)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${_contract}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
endforeach()
# The examples, as sources to build against the install (their own CMake project), in the
# development package's documentation folder.
set(RW_DEVELOPMENT_PACKAGE libnexa-dev)
set(RW_INSTALL_EXAMPLESDIR ${CMAKE_INSTALL_DATADIR}/doc/${RW_DEVELOPMENT_PACKAGE}/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
        DESTINATION ${RW_INSTALL_EXAMPLESDIR} COMPONENT development)

install(EXPORT nexaTargets NAMESPACE nexa:: DESTINATION ${RW_INSTALL_CMAKEDIR}
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/package/nexaConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/nexaConfig.cmake INSTALL_DESTINATION ${RW_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/nexaConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/nexaConfig.cmake
              ${CMAKE_BINARY_DIR}/package/nexaConfigVersion.cmake
        DESTINATION ${RW_INSTALL_CMAKEDIR} COMPONENT development)

if(NOT WIN32)
  # Relative to the file itself, so that an install into any prefix (cmake --install --prefix,
  # an unpacked package) finds its own headers and library.
  file(RELATIVE_PATH RW_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" RW_PC_TO_PREFIX "${RW_PC_TO_PREFIX}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/package/nexa.pc.in ${CMAKE_BINARY_DIR}/package/nexa.pc
                 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/package/nexa.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endif()

# The programs a user runs; the developer tools under tools/ stay in the build.
install(TARGETS reelwright-cli StreamPacker utility-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT tools)
foreach(_program reelwright Reelwright)
  if(TARGET ${_program})
    install(TARGETS ${_program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
  endif()
endforeach()

# The plug-in and the component libraries. Nobody links against them, so no import library.
if(NOT WIN32)
  file(RELATIVE_PATH _rw_private_to_lib ${CMAKE_INSTALL_PREFIX}/${RW_INSTALL_PRIVATEDIR}
       ${CMAKE_INSTALL_FULL_LIBDIR})
endif()
foreach(_library utility tagtree wirekit yuvbitmap)
  install(TARGETS ${_library}
    RUNTIME DESTINATION ${RW_INSTALL_PRIVATEDIR} COMPONENT tools
    LIBRARY DESTINATION ${RW_INSTALL_PRIVATEDIR} COMPONENT tools)
  if(NOT WIN32)
    # libnexa.so.1 one folder up, wherever the tree lies.
    set_target_properties(${_library} PROPERTIES INSTALL_RPATH "$ORIGIN/${_rw_private_to_lib}")
  endif()
endforeach()

if(NOT WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/ManPages.cmake)
  # The window in a desktop's menu, with the picture its title bar shows.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/package/reelwright.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  install(FILES ${PROJECT_SOURCE_DIR}/converter/ui/reelwright_icon.xpm
          DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps RENAME reelwright.xpm COMPONENT window)
endif()
