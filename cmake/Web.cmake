# The browser build's libraries: made by scripts/web-deps.sh from Debian's sources into a cache
# outside the clone. They get the names the desktop's packages give them, so every target links
# the same way on both.
# Asked again at every configure, not cached: a changed recipe has a folder of its own.
set(SKYPOP_WEB_PREFIX "" CACHE PATH "Libraries built for the browser (default: what scripts/web-deps.sh built)")
if(NOT SKYPOP_WEB_PREFIX)
  execute_process(COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/web-deps.sh --prefix
                  OUTPUT_VARIABLE SKYPOP_WEB_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE missing)
  if(missing)
    message(FATAL_ERROR "The browser's libraries are not built yet: run scripts/web-deps.sh")
  endif()
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/web-deps.sh)

# Static archives by full path: emcc reads -lSDL2_mixer as its own port, which downloads.
function(skypop_web_library target)
  list(TRANSFORM ARGN PREPEND ${SKYPOP_WEB_PREFIX}/lib/)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES "${SKYPOP_WEB_PREFIX}/include;${SKYPOP_WEB_PREFIX}/include/SDL2"
      INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()
skypop_web_library(PkgConfig::SDL2 libSDL2_image.a libSDL2_ttf.a libSDL2_mixer.a libfreetype.a libSDL2.a)
skypop_web_library(PkgConfig::LIBZIP libzip.a libz.a)
skypop_web_library(SQLite::SQLite3 libsqlite3.a)
skypop_web_library(nlohmann_json::nlohmann_json)
skypop_web_library(benchmark::benchmark libbenchmark.a)

# Without exceptions at both ends the first throw aborts. WebAssembly's own exceptions, not
# emscripten's JavaScript ones: those send every call that may throw out through a JavaScript
# trampoline and back, which costs time at each call and bytes in both files. Every browser
# that runs the game's WebAssembly has them (Chrome 95, Firefox 100, Safari 15.2), as has Node.
# The browser runs everything on its main thread: no pthreads.
add_compile_options(-fwasm-exceptions)
# Its clang warns at every coroutine that std::experimental's will go; that is the only home
# its library (libc++ 13) has for them (src/platform/time/Routine.h).
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)

# Sources of the desktop's backends, whose browser counterparts sit in src/platform/web/.
set(SKYPOP_OTHER_PLATFORM "/src/platform/net/HttpRequest\\.cpp$" "/src/platform/storage/RunningProgram\\.cpp$"
    "/src/platform/render/Fonts\\.cpp$")

# The program as a command under Node: the machine's files as they are (headless runs read
# scripts and write logs and dumps), the exit status passed on.
function(skypop_web_program target)
  target_link_options(${target} PRIVATE -sFETCH=1 -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 -sEXIT_RUNTIME=1)
  # Its art beside it, as in the desktop's build tree.
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/assets ${CMAKE_CURRENT_BINARY_DIR}/assets SYMBOLIC)
endfunction()

# The game as a web page: plain static files in site/ that any static host serves, and that a
# phone keeps to play offline. The art, with the font the game draws with (taken from Debian's
# fonts-dejavu-core, never kept in the clone), is packed by emscripten's file packager into
# skypop.data; index.html learns the files' sizes for its loading bar.
find_file(SKYPOP_WEB_FONT DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# The whole font is most of the site's art; cut to the characters a game can meet it is a
# fifth of that. Our own texts are ASCII and the ellipsis; app names from a catalogue may be in
# any language written in Latin (Vietnamese included), Greek or Cyrillic letters, with their
# accents and the usual punctuation. A character outside these is left out of the drawing, as
# one the whole font lacks (CJK, emoji) is already. Its hinting goes too, and the tables of
# shaping (GPOS, GSUB, GDEF) that only HarfBuzz reads, which the browser's SDL_ttf is built
# without: the font is then 43 KB on the wire, not 66 KB. The browser draws its letters
# unhinted, as a phone's own text is; at the game's sizes the difference is a shade at an edge.
find_program(SKYPOP_PYFTSUBSET pyftsubset NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(SKYPOP_WEB_FONT_CHARACTERS "U+0020-007E,U+00A0-024F,U+0300-036F,U+0370-03FF,U+0400-04FF,U+1E00-1EFF,U+2000-206F,U+20AC,U+2122")
set(SKYPOP_WEB_FONT_CUT ${CMAKE_BINARY_DIR}/fonts/DejaVuSans-Bold.ttf)
add_custom_command(OUTPUT ${SKYPOP_WEB_FONT_CUT}
    COMMAND ${SKYPOP_PYFTSUBSET} ${SKYPOP_WEB_FONT} --unicodes=${SKYPOP_WEB_FONT_CHARACTERS}
            --drop-tables+=FFTM,GPOS,GSUB,GDEF --no-hinting
            --output-file=${SKYPOP_WEB_FONT_CUT}
    DEPENDS ${SKYPOP_WEB_FONT} ${CMAKE_CURRENT_LIST_FILE} VERBATIM)
add_custom_target(skypop_web_font DEPENDS ${SKYPOP_WEB_FONT_CUT})
function(skypop_web_page target)
  set(site ${CMAKE_CURRENT_BINARY_DIR}/site)
  file(GLOB art CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME skypop RUNTIME_OUTPUT_DIRECTORY ${site}
                        LINK_DEPENDS "${art};${SKYPOP_WEB_FONT_CUT};${PROJECT_SOURCE_DIR}/src/platform/web/pixel_scale.js")
  add_dependencies(${target} skypop_web_font)
  target_link_options(${target} PRIVATE -sFETCH=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js
      # SDL's audio resumes the browser's sound at the first tap with these; a file, since
      # their names begin with a $ that no generator passes through the shell intact.
      -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/cmake/web_library_funcs.json
      "SHELL:--js-library ${PROJECT_SOURCE_DIR}/src/platform/web/pixel_scale.js"
      "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
      "SHELL:--preload-file ${SKYPOP_WEB_FONT_CUT}@/assets/fonts/DejaVuSans-Bold.ttf")
  # The rest of the site (cmake/WebSite.cmake), made again whenever the program or a page file
  # changes; sw.js is written last, so it stands for the whole.
  file(GLOB page CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*)
  add_custom_command(OUTPUT ${site}/sw.js
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/web -DSITE=${site}
              -DICON=${PROJECT_SOURCE_DIR}/assets/icon.svg -P ${PROJECT_SOURCE_DIR}/cmake/WebSite.cmake
      DEPENDS ${target} ${page} ${PROJECT_SOURCE_DIR}/assets/icon.svg ${PROJECT_SOURCE_DIR}/cmake/WebSite.cmake
      VERBATIM)
  add_custom_target(${target}_site ALL DEPENDS ${site}/sw.js)
endfunction()
