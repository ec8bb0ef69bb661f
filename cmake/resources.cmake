# qz_add_resources(TARGET RCFILE [INCLUDE_DIRS dir...] [DEPENDS file...])
# Compiles a module's resource script into it: windres on Windows, platform/rc
# (a table that FindResource and EngFindResource read) on Linux. INCLUDE_DIRS
# are searched for the files the script names (generated data files);
# DEPENDS are files that must exist before the script is compiled.
if(WIN32)
  enable_language(RC)
endif()

function(qz_add_resources target rcfile)
  cmake_parse_arguments(QZRES "" "" "INCLUDE_DIRS;DEPENDS" ${ARGN})
  get_filename_component(rcpath ${rcfile} ABSOLUTE)
  if(WIN32)
    target_sources(${target} PRIVATE ${rcpath})
    if(QZRES_INCLUDE_DIRS)
      set_property(SOURCE ${rcpath} APPEND PROPERTY INCLUDE_DIRECTORIES ${QZRES_INCLUDE_DIRS})
    endif()
    if(QZRES_DEPENDS)
      set_property(SOURCE ${rcpath} APPEND PROPERTY OBJECT_DEPENDS ${QZRES_DEPENDS})
    endif()
  else()
    get_filename_component(rcname ${rcfile} NAME_WE)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${rcname}_res.cpp)
    set(includes "")
    foreach(dir ${QZRES_INCLUDE_DIRS})
      list(APPEND includes -I ${dir})
    endforeach()
    # The depfile lists the headers and data files the script read.
    add_custom_command(
      OUTPUT ${out}
      COMMAND qzrc ${rcpath} -o ${out} --depfile ${out}.d ${includes}
      DEPENDS qzrc ${rcpath} ${QZRES_DEPENDS}
      DEPFILE ${out}.d
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      COMMENT "Compiling resources ${rcfile}")
    target_sources(${target} PRIVATE ${out})
  endif()
endfunction()
