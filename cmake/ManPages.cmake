# A manual page for every installed program, compressed as Debian installs them: utility-cli's
# comes from its own --help (help2man, so it never falls behind its options); the programs
# whose usage is one line have theirs written in docs/man/. Not in sanitizer builds, whose
# programs are not for installing.
if(RW_SANITIZE OR CMAKE_CROSSCOMPILING)
  return()
endif()
find_program(RW_HELP2MAN help2man REQUIRED)
find_program(RW_GZIP gzip REQUIRED)

set(_rw_man_dir ${CMAKE_BINARY_DIR}/man)
set(_rw_man_pages)

function(rw_compressed_man_page page source)
  add_custom_command(OUTPUT ${_rw_man_dir}/${page}.gz
    COMMAND sh -c "${RW_GZIP} -9nc \"$1\" > \"$2\"" gzip ${source} ${_rw_man_dir}/${page}.gz
    DEPENDS ${source} VERBATIM)
  set(_rw_man_pages ${_rw_man_pages} ${_rw_man_dir}/${page}.gz PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${_rw_man_dir})
add_custom_command(OUTPUT ${_rw_man_dir}/utility-cli.1
  COMMAND ${RW_HELP2MAN} --no-info --version-string=${PROJECT_VERSION}
          "--name=play, record, capture and inspect rkv recordings; find and configure devices"
          --output=${_rw_man_dir}/utility-cli.1 $<TARGET_FILE:utility-cli>
  DEPENDS utility-cli VERBATIM)
rw_compressed_man_page(utility-cli.1 ${_rw_man_dir}/utility-cli.1)
foreach(_program reelwright-cli StreamPacker)
  rw_compressed_man_page(${_program}.1 ${PROJECT_SOURCE_DIR}/docs/man/${_program}.1)
endforeach()
install(FILES ${_rw_man_dir}/utility-cli.1.gz ${_rw_man_dir}/reelwright-cli.1.gz
              ${_rw_man_dir}/StreamPacker.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
if(TARGET reelwright)
  rw_compressed_man_page(reelwright.1 ${PROJECT_SOURCE_DIR}/docs/man/reelwright.1)
  install(FILES ${_rw_man_dir}/reelwright.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT window)
endif()
add_custom_target(man_pages ALL DEPENDS ${_rw_man_pages})
