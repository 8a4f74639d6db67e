# Fails when the built plug-in exports any name: hosts reach its components through nexa's
# registry only.
#
#   cmake -DLIBRARY=... -DNM=... | -DOBJDUMP=... -P check_no_exports.cmake
if(NM)
  execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}" OUTPUT_VARIABLE listing
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
  endif()
  string(REGEX MATCHALL "[^\n]+" exported "${listing}")
else()
  execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE listing
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
  endif()
  # "Number in: Export Address Table" gives how many addresses the DLL exports (hex).
  set(exported "")
  if(listing MATCHES "Number in:[\r\n\t ]+Export Address Table[\t ]+([0-9a-fA-F]+)")
    if(NOT CMAKE_MATCH_1 MATCHES "^0+$")
      set(exported "${CMAKE_MATCH_1} (hex) exported addresses")
    endif()
  endif()
endif()
if(exported)
  list(JOIN exported "\n  " exported_text)
  message(FATAL_ERROR "${LIBRARY} exports names:\n  ${exported_text}")
endif()
message(STATUS "${LIBRARY} exports nothing")
