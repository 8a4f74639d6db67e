# Run by cpack after the packages are made, on the runtime package, for what CPack 3.25 cannot
# say itself: the library runs ldconfig through its trigger, so the postinst and postrm scripts
# CPack wrote to call it are taken out; and the package installs beside the same library of
# another architecture (Multi-Arch: same). dpkg-deb unpacks and packs again; the files and their
# checksums stay as they were.
foreach(_deb IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND dpkg-deb -f ${_deb} Package OUTPUT_VARIABLE _package
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT _package STREQUAL "${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME}")
    continue()
  endif()
  set(_tree ${_deb}.tree)
  file(REMOVE_RECURSE ${_tree})
  execute_process(COMMAND dpkg-deb -R ${_deb} ${_tree} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${_tree}/DEBIAN/postinst ${_tree}/DEBIAN/postrm)
  file(STRINGS ${_tree}/DEBIAN/control _control)
  list(FILTER _control EXCLUDE REGEX "^Multi-Arch:")
  list(INSERT _control 1 "Multi-Arch: same")
  list(JOIN _control "\n" _control)
  file(WRITE ${_tree}/DEBIAN/control "${_control}\n")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${_tree} ${_deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${_tree})
endforeach()
