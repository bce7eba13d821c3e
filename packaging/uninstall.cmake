# What an install into a prefix wrote, and taking it away again.
#
# Included from the install script twice: first (SKYPOP_INSTALL_STEP "begin", with
# SKYPOP_INSTALL_DIRS the folders the install writes into, relative to the prefix) to see
# which of those folders and their parents, the prefix too, do not exist yet; last ("end") to
# write RECORD: the prefix, the folders this install made and the files it wrote. Installing
# again into the same prefix keeps the folders the first install noted. A staged install
# (DESTDIR set, as cpack makes the package) is nobody's prefix and leaves the record alone.
#
# As `cmake -DRECORD=... -P uninstall.cmake`: removes every recorded file, then each recorded
# folder that is left empty, deepest first. A folder that was there before the install, or
# that holds anything else now, stays.
if(SKYPOP_INSTALL_STEP)
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
  endif()
  set(_prefix "${CMAKE_INSTALL_PREFIX}")
  if(SKYPOP_INSTALL_STEP STREQUAL "begin")
    set(SKYPOP_MADE_FOLDERS)
    if(EXISTS "${RECORD}")
      file(STRINGS "${RECORD}" _lines)
      list(POP_FRONT _lines _noted_prefix)
      if(_noted_prefix STREQUAL "prefix ${_prefix}")
        list(FILTER _lines INCLUDE REGEX "^folder ")
        list(TRANSFORM _lines REPLACE "^folder " "")
        set(SKYPOP_MADE_FOLDERS ${_lines})
      endif()
    endif()
    foreach(_rel ${SKYPOP_INSTALL_DIRS})
      set(_d "${_prefix}/${_rel}")
      while(NOT IS_DIRECTORY "${_d}")
        list(APPEND SKYPOP_MADE_FOLDERS "${_d}")
        get_filename_component(_d "${_d}" DIRECTORY)
      endwhile()
    endforeach()
    list(REMOVE_DUPLICATES SKYPOP_MADE_FOLDERS)
  else()
    set(_text "prefix ${_prefix}\n")
    foreach(_d ${SKYPOP_MADE_FOLDERS})
      string(APPEND _text "folder ${_d}\n")
    endforeach()
    foreach(_f ${CMAKE_INSTALL_MANIFEST_FILES})
      string(APPEND _text "file ${_f}\n")
    endforeach()
    file(WRITE "${RECORD}" "${_text}")
  endif()
  return()
endif()

if(NOT EXISTS "${RECORD}")
  message(FATAL_ERROR "nothing to uninstall: no install into a prefix was made from this build")
endif()
file(STRINGS "${RECORD}" lines)
set(files ${lines})
list(FILTER files INCLUDE REGEX "^file ")
list(TRANSFORM files REPLACE "^file " "")
set(folders ${lines})
list(FILTER folders INCLUDE REGEX "^folder ")
list(TRANSFORM folders REPLACE "^folder " "")
foreach(f ${files})
  if(EXISTS "${f}" OR IS_SYMLINK "${f}")
    file(REMOVE "${f}")
  endif()
endforeach()
# Longest paths first: a folder's children go before it.
list(SORT folders ORDER DESCENDING)
foreach(d ${folders})
  file(GLOB left LIST_DIRECTORIES true "${d}/*" "${d}/.*")
  if(IS_DIRECTORY "${d}" AND NOT left)
    file(REMOVE_RECURSE "${d}")
  endif()
endforeach()
file(REMOVE "${RECORD}")
