# qz_add_driver_module(NAME DEF file.def RC file.rc SOURCES src... LIBRARIES lib...
#                      [RC_INCLUDE_DIRS dir...] [RC_DEPENDS file-or-target...])
# Makes a driver DLL on both hosts: on Windows the .def file gives the exports
# and the DLL needs no MinGW runtime DLLs; on Linux a shared object NAME.so
# whose only exports are the .def names (a version script made from it hides
# everything else, also inline code of the C++ library). RC_DEPENDS may name
# targets that generate files the script includes.
include(${CMAKE_CURRENT_LIST_DIR}/def_file.cmake)

function(qz_add_driver_module name)
  cmake_parse_arguments(MOD "" "DEF;RC" "SOURCES;LIBRARIES;RC_INCLUDE_DIRS;RC_DEPENDS" ${ARGN})
  get_filename_component(def ${MOD_DEF} ABSOLUTE)
  add_library(${name} SHARED ${MOD_SOURCES})
  target_link_libraries(${name} PRIVATE ${MOD_LIBRARIES})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  # A generated file made in another directory is no file-level dependency a
  # Makefile can see: the target that makes it is built first instead.
  set(files "")
  foreach(dep IN LISTS MOD_RC_DEPENDS)
    if(TARGET ${dep})
      add_dependencies(${name} ${dep})
    else()
      list(APPEND files ${dep})
    endif()
  endforeach()
  qz_add_resources(${name} ${MOD_RC} INCLUDE_DIRS ${MOD_RC_INCLUDE_DIRS} DEPENDS ${files})
  if(WIN32)
    target_sources(${name} PRIVATE ${def})
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--kill-at)
  else()
    target_compile_options(${name} PRIVATE -fvisibility=hidden)
    set_target_properties(${name} PROPERTIES SUFFIX ".so")
    qz_read_def_exports(${def} exports)
    set(globals "")
    foreach(export IN LISTS exports)
      string(APPEND globals "    ${export};\n")
    endforeach()
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    file(WRITE ${map} "{\n  global:\n${globals}  local: *;\n};\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
    target_link_options(${name} PRIVATE -Wl,--version-script=${map})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
    qz_split_debug_info(${name})
  endif()
endfunction()
