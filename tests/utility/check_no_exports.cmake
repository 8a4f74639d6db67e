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
  set(exported "")
  string(FIND "${listing}" "[Ordinal/Name Pointer] Table" table_start)
  if(NOT table_start EQUAL -1)
    string(SUBSTRING "${listing}" ${table_start} -1 table)
    string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" exported "${table}")
  endif()
endif()
if(exported)
  list(JOIN exported "\n  " exported_text)
  message(FATAL_ERROR "${LIBRARY} exports names:\n  ${exported_text}")
endif()
message(STATUS "${LIBRARY} exports nothing")
