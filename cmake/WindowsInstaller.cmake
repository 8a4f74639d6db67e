# The Windows installer of a Windows build, made by CPack's NSIS generator (Debian's nsis gives
# makensis):
#   cmake --build build-win64 --target package   ->  build-win64/reelwright-<version>-win64.exe
# It holds what a user runs (components runtime, tools, window: the programs, nexa and the
# component DLLs, FFmpeg's DLLs and program with their licence notice), puts the window in the
# Start menu and writes an uninstaller that removes all of it. The development files stay out.
# `installer.exe /S` installs silently, `Uninstall.exe /S` removes silently.
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME Reelwright)
set(CPACK_PACKAGE_VENDOR Reelwright)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts rkv recordings of networked video devices to AVI files")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Reelwright)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Reelwright)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_rw_windows win64)
  # makensis writes a 32-bit installer unless told otherwise; the 64-bit one installs into the
  # 64-bit program folder and needs no 32-bit Windows layer (which some machines lack).
  set(_rw_nsis_target "Target amd64-unicode")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
else()
  set(_rw_windows win32)
  set(_rw_nsis_target "Unicode true")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
endif()
set(RW_WINDOWS_INSTALLER_NAME reelwright-${PROJECT_VERSION}-${_rw_windows})
set(CPACK_PACKAGE_FILE_NAME ${RW_WINDOWS_INSTALLER_NAME})
# The word size and character set must be set before anything else of the script, where no
# CPack setting reaches (cpack splits makensis arguments at spaces): CMake's own NSIS template,
# with that one line added at its top, is the template cpack finds first. makensis reads every
# later line for the target set at that point: "$PROGRAMFILES64" in InstallDir, read before the
# target is amd64, names the 32-bit program folder at run time.
file(READ ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in _rw_nsis_template)
set(_rw_nsis_first_section "\n;--------------------------------\n; You must define these values")
string(FIND "${_rw_nsis_template}" "${_rw_nsis_first_section}" _rw_nsis_top)
string(FIND "${_rw_nsis_template}" "InstallDir" _rw_nsis_install_dir)
if(_rw_nsis_top EQUAL -1 OR _rw_nsis_install_dir LESS _rw_nsis_top)
  message(FATAL_ERROR "CMake's NSIS template has no first section before InstallDir to put the target in")
endif()
string(REPLACE "${_rw_nsis_first_section}" "\n  ${_rw_nsis_target}\n${_rw_nsis_first_section}"
               _rw_nsis_template "${_rw_nsis_template}")
file(WRITE ${CMAKE_BINARY_DIR}/package/nsis/NSIS.template.in "${_rw_nsis_template}")
set(CPACK_MODULE_PATH ${CMAKE_BINARY_DIR}/package/nsis)
set(CPACK_NSIS_PACKAGE_NAME "Reelwright ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME "Reelwright ${PROJECT_VERSION} (${_rw_windows})")
set(CPACK_NSIS_CONTACT "maintainers@reelwright.invalid")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\Reelwright.exe")
# The suite states no licence of its own yet, so there is no licence to accept; FFmpeg's notice
# is installed with its DLLs (share/licenses/ffmpeg).
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The window in the Start menu (bin\Reelwright.exe, shown as "Reelwright").
set(CPACK_PACKAGE_EXECUTABLES Reelwright Reelwright)

set(CPACK_COMPONENTS_ALL runtime tools window)
foreach(_component runtime tools window)
  string(TOUPPER ${_component} _upper)
  set(CPACK_COMPONENT_${_upper}_REQUIRED ON)
endforeach()
set(CPACK_COMPONENT_RUNTIME_DISPLAY_NAME "nexa runtime")
set(CPACK_COMPONENT_TOOLS_DISPLAY_NAME "Command-line programs, plug-in and FFmpeg")
set(CPACK_COMPONENT_WINDOW_DISPLAY_NAME "Converter window")
# What ships is stripped (the build is RelWithDebInfo by default).
set(CPACK_STRIP_FILES ON)

include(CPack)
