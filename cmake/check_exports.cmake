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

include(${CMAKE_CURRENT_LIST_DIR}/def_file.cmake)
qz_read_def_exports(${DEF} expected)

list(SORT actual)
list(REMOVE_DUPLICATES actual)
list(SORT expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "Exports of ${LIBRARY}:\n  ${actual}\ndiffer from ${DEF}:\n  ${expected}")
endif()
message(STATUS "Exports match ${DEF}: ${actual}")
