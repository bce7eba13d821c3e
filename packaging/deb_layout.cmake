# Run by cpack on the staged package, before it is built: Debian's place for a game's program
# is /usr/games, and its strip step also drops the compiler's notes (.comment, .note).
file(GLOB _staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/skypop"
                  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr/bin/skypop")
foreach(program ${_staged})
  get_filename_component(bin "${program}" DIRECTORY)
  get_filename_component(usr "${bin}" DIRECTORY)
  file(MAKE_DIRECTORY "${usr}/games")
  file(RENAME "${program}" "${usr}/games/skypop")
  file(REMOVE_RECURSE "${bin}")  # empty now
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${usr}/games/skypop"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT _staged)
  message(FATAL_ERROR "no usr/bin/skypop under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
