# Fails when a source outside src/platform/sdl includes an SDL header, by any spelling, when a
# source outside src/platform/web includes emscripten's, when a source includes a header of a
# layer above its own, or when anything but an engine source includes SQLite, libzip or curl.
# Layers, lowest first: the engine (src/platform, beside it the SDL backend), the game (src/game,
# then src/menus and src/ads on it: one CMake target, so only this check keeps src/game off the
# two), the scenes, the program. Every layer shares src/ as its include root, so the compiler
# can't tell.
# ABOVE, when given, is a folder of programs that stand on every layer (the fuzz targets): they
# may include any layer's header, but reach SDL, SQLite, libzip, curl and emscripten only through
# the engine, so they drive the parsers through the interfaces the game itself uses.
function(layer_of path out)
  if(path MATCHES "^platform/sdl/")
    set(${out} 1 PARENT_SCOPE)  # the SDL backend: stands on the engine; only the program uses it
  elseif(path MATCHES "^platform/")
    set(${out} 0 PARENT_SCOPE)
  elseif(path MATCHES "^game/")
    set(${out} 2 PARENT_SCOPE)  # the play scene and what every screen shares (the grown-up gate)
  elseif(path MATCHES "^(menus|ads)/")
    set(${out} 3 PARENT_SCOPE)
  elseif(path MATCHES "^scenes/")
    set(${out} 4 PARENT_SCOPE)
  elseif(path MATCHES "^app/")
    set(${out} 5 PARENT_SCOPE)
  else()
    set(${out} -1 PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
set(offenders)
foreach(f ${sources})
  layer_of("${f}" own)
  if(NOT own EQUAL 1)
    file(STRINGS "${ROOT}/${f}" sdl REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](SDL2/)?SDL[_a-z0-9]*\\.h[>\"]")
    if(sdl)
      list(APPEND offenders "${f}: ${sdl} (SDL outside the SDL backend)")
    endif()
  endif()
  # The browser's backends are the one place that speaks to the page; everywhere else a build
  # for the browser differs only by the backends it is given.
  if(NOT f MATCHES "^platform/web/")
    file(STRINGS "${ROOT}/${f}" em REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]emscripten[/.][^>\"]*[>\"]")
    if(em)
      list(APPEND offenders "${f}: ${em} (emscripten outside the browser backend)")
    endif()
  endif()
  # The engine links SQLite, libzip and curl privately; they sit in the system's include path, so this
  # check alone keeps an engine header (which a layer above includes with it) or an upper layer off them.
  if(NOT (own EQUAL 0 AND f MATCHES "\\.cpp$"))
    file(STRINGS "${ROOT}/${f}" private REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](sqlite3|zip|curl/[a-z]+)\\.h[>\"]")
    if(private)
      list(APPEND offenders "${f}: ${private} (a library the engine keeps to its sources)")
    endif()
  endif()
  file(STRINGS "${ROOT}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line ${lines})
    string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" header "${line}")
    layer_of("${header}" theirs)
    # The game and the scenes stand on the engine alone; only the program reaches the backend.
    if(theirs GREATER own OR (theirs EQUAL 1 AND own LESS 5 AND NOT own EQUAL 1))
      list(APPEND offenders "${f}: ${header}")
    endif()
  endforeach()
endforeach()
if(ABOVE)
  file(GLOB_RECURSE above RELATIVE "${ABOVE}" "${ABOVE}/*.h" "${ABOVE}/*.cpp")
  foreach(f ${above})
    file(STRINGS "${ABOVE}/${f}" libraries
         REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]((SDL2/)?SDL[_a-z0-9]*\\.h|sqlite3\\.h|zip\\.h|curl/[a-z]+\\.h|emscripten[/.])")
    if(libraries)
      list(APPEND offenders "${ABOVE}/${f}: ${libraries} (a library the layers keep to themselves)")
    endif()
  endforeach()
endif()
if(offenders)
  string(REPLACE ";" "\n" text "${offenders}")
  message(FATAL_ERROR "includes outside their layer:\n${text}")
endif()
message(STATUS "only the SDL backend includes SDL, only the browser backend emscripten, only engine sources include SQLite, libzip or curl, and no layer includes one above it")
