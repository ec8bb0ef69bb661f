# qz_add_resources(TARGET RCFILE)
# Compiles a module's resource script into it: windres on Windows, platform/rc
# (a table that FindResource and EngFindResource read) on Linux.
if(WIN32)
  enable_language(RC)
endif()

function(qz_add_resources target rcfile)
  get_filename_component(rcpath ${rcfile} ABSOLUTE)
  if(WIN32)
    target_sources(${target} PRIVATE ${rcpath})
  else()
    get_filename_component(rcname ${rcfile} NAME_WE)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${rcname}_res.cpp)
    # The depfile lists the headers and data files the script read.
    add_custom_command(
      OUTPUT ${out}
      COMMAND qzrc ${rcpath} -o ${out} --depfile ${out}.d
      DEPENDS qzrc ${rcpath}
      DEPFILE ${out}.d
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      COMMENT "Compiling resources ${rcfile}")
    target_sources(${target} PRIVATE ${out})
  endif()
endfunction()
