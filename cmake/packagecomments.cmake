# Run by CPack on the installed tree before it is packed: takes the .comment
# section out of every ELF file (see package.cmake).
if(NOT CPACK_TARVEL_OBJCOPY)
  message(FATAL_ERROR "No objcopy: the .comment sections cannot be removed")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_TARVEL_OBJCOPY}" --remove-section=.comment "${file}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
