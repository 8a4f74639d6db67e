# Fails when the built plug-in exports any name: hosts reach its components through nexa's
# registry only.
#
#   cmake -DLIBRARY=... -DNM=... | -DOBJDUMP=... -P check_no_exports.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../support/exported_names.cmake")
exported_names("${LIBRARY}" exported)
if(exported)
  list(JOIN exported "\n  " exported_text)
  message(FATAL_ERROR "${LIBRARY} exports names:\n  ${exported_text}")
endif()
message(STATUS "${LIBRARY} exports nothing")
