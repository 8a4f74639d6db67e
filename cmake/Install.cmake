# What `cmake --install` lays out, in three components:
#   runtime      libnexa.so / nexa.dll
#   tools        the programs, the utility plug-in and the component libraries it and its hosts load
#   development  nexa's public headers, its CMake package (find_package(nexa CONFIG) -> nexa::nexa)
#                and its pkg-config file
# On Linux the plug-in and the component libraries go to the library folder beside libnexa.so,
# where nexa looks for a listed "NAME.dll" first; on Windows every DLL sits beside the programs,
# where LoadLibraryA finds it.
include(CMakePackageConfigHelpers)

set(RW_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/nexa)

install(TARGETS nexa EXPORT nexaTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/nexa/include/nexa
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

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
foreach(_program reelwright-cli StreamPacker reelwright Reelwright utility-cli)
  if(TARGET ${_program})
    install(TARGETS ${_program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  endif()
endforeach()

# The plug-in and the component libraries. Nobody links against them, so no import library.
foreach(_library utility tagtree wirekit yuvbitmap)
  if(TARGET ${_library})
    install(TARGETS ${_library}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT tools)
  endif()
endforeach()
