# Compares the names a built nexa library exports with the list in the README (the fenced block
# after the line holding "<!-- nexa exports -->"). C++ names are compared demangled, one entry
# per member whatever its constructor and destructor variants.
#
#   cmake -DLIBRARY=... -DREADME=... -DNM=... | -DOBJDUMP=... -DCXXFILT=... -P check_exports.cmake
file(READ "${README}" readme)
string(FIND "${readme}" "<!-- nexa exports -->" marker)
if(marker EQUAL -1)
  message(FATAL_ERROR "the README has no <!-- nexa exports --> list")
endif()
string(SUBSTRING "${readme}" ${marker} -1 rest)
string(REGEX MATCH "```[^\n]*\n([^`]*)```" block "${rest}")
string(REGEX REPLACE "\n+$" "" block_text "${CMAKE_MATCH_1}")
string(REPLACE "\n" ";" documented "${block_text}")
list(TRANSFORM documented STRIP)
list(REMOVE_ITEM documented "")
list(SORT documented)

include("${CMAKE_CURRENT_LIST_DIR}/../support/exported_names.cmake")
exported_names("${LIBRARY}" mangled)

string(REPLACE ";" "\n" mangled_text "${mangled}")
set(names_file "${CMAKE_CURRENT_BINARY_DIR}/nexa_exported_names.txt")
file(WRITE "${names_file}" "${mangled_text}\n")
execute_process(COMMAND "${CXXFILT}" INPUT_FILE "${names_file}" OUTPUT_VARIABLE demangled
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${CXXFILT} failed")
endif()
string(REGEX MATCHALL "[^\n]+" exported "${demangled}")
list(REMOVE_DUPLICATES exported)
list(SORT exported)

set(missing ${documented})
list(REMOVE_ITEM missing ${exported})
set(extra ${exported})
list(REMOVE_ITEM extra ${documented})
if(missing OR extra)
  list(JOIN missing "\n  " missing_text)
  list(JOIN extra "\n  " extra_text)
  message(FATAL_ERROR "${LIBRARY} does not export what the README lists.\n"
                      "Listed but not exported:\n  ${missing_text}\n"
                      "Exported but not listed:\n  ${extra_text}")
endif()
list(LENGTH exported count)
message(STATUS "${LIBRARY}: the ${count} exported names are the README's")
