# The one reader of a module-definition (.def) file: the names after EXPORTS,
# without ordinals, aliases or decorations. Used by the module build (the Linux
# version script), the export test and platform/tools/check-exports.sh, which
# runs it as a script: cmake -DDEF=<file.def> -P def_file.cmake prints the
# names, one a line.

# qz_read_def_exports(DEF_FILE OUT_VAR)
function(qz_read_def_exports def out)
  file(STRINGS ${def} lines)
  set(names "")
  set(in_exports FALSE)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line MATCHES "^EXPORTS")
      set(in_exports TRUE)
    elseif(line MATCHES "^(LIBRARY|NAME|SECTIONS|HEAPSIZE|STACKSIZE|VERSION)")
      set(in_exports FALSE)
    elseif(in_exports AND NOT line STREQUAL "" AND NOT line MATCHES "^;")
      string(REGEX REPLACE "[ \t@=].*$" "" name "${line}")
      list(APPEND names ${name})
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED DEF)
  qz_read_def_exports(${DEF} names)
  string(REPLACE ";" "\n" text "${names}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${text}")
endif()
