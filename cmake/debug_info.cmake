# qz_split_debug_info(TARGET)
# Moves a module's debug information and symbol table into TARGET_FILE.debug
# beside it and leaves a link to it in the module, as distributions ship their
# libraries: a module is copied into every host root it is installed on, and
# the debug information is most of its bytes. The dynamic symbols stay. A debugger finds the .debug file for the
# build's own copy; a Debug build and the sanitizer build keep theirs inside.
function(qz_split_debug_info target)
  if(WIN32 OR QZ_SANITIZE OR NOT CMAKE_OBJCOPY OR CMAKE_BUILD_TYPE STREQUAL "Debug")
    return()
  endif()
  add_custom_command(
    TARGET ${target}
    POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-unneeded --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
            $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
