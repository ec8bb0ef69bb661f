# Compares the dynamic symbols a module defines with the names of its .def file.
# Usage: cmake -DLIBRARY=<module.so> -DDEF=<module.def> -DNM=<nm> -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE nm_output RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()

# Functions (T, W, i) and data (D, B, R, V, u) count as exports; absolute
# symbols such as a version node do not.
set(actual "")
string(REPLACE "\n" ";" nm_lines "${nm_output}")
foreach(line IN LISTS nm_lines)
  if(line MATCHES "^[0-9a-fA-F]* +([TtWwiDdBbRrVvu]) +([^ @]+)")
    set(kind ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    if(kind MATCHES "[TWiDBRVu]")
      list(APPEND actual ${name})
    endif()
  endif()
endforeach()

file(STRINGS ${DEF} def_lines)
set(expected "")
set(in_exports FALSE)
foreach(line IN LISTS def_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "EXPORTS")
    set(in_exports TRUE)
  elseif(in_exports AND NOT line STREQUAL "" AND NOT line MATCHES "^;")
    string(REGEX REPLACE "[ \t@=].*$" "" name "${line}")
    list(APPEND expected ${name})
  endif()
endforeach()

list(SORT actual)
list(REMOVE_DUPLICATES actual)
list(SORT expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "Exports of ${LIBRARY}:\n  ${actual}\ndiffer from ${DEF}:\n  ${expected}")
endif()
message(STATUS "Exports match ${DEF}: ${actual}")
