# Finishes the site after the page's program is linked: our page, style, loader, manifest and
# icons beside it, the sizes of the files the loader fetches written into the page, and last the
# service worker with the version and hash of every file the game needs. Run again over a built
# site it makes the next version of it.
# -DSOURCE=web/ -DSITE=build/web/site -DICON=assets/icon.svg
file(SIZE ${SITE}/skypop.wasm wasm)
file(SIZE ${SITE}/skypop.data data)
set(SKYPOP_FILES "{\"skypop.wasm\": ${wasm}, \"skypop.data\": ${data}}")
configure_file(${SOURCE}/index.html ${SITE}/index.html @ONLY)
configure_file(${SOURCE}/style.css ${SITE}/style.css COPYONLY)
configure_file(${SOURCE}/loader.js ${SITE}/loader.js COPYONLY)
configure_file(${SOURCE}/manifest.webmanifest ${SITE}/manifest.webmanifest COPYONLY)
configure_file(${ICON} ${SITE}/icon.svg COPYONLY)

# The home screen's icons, from the window's. A launcher may cut a maskable icon to any shape
# inside the middle circle of 80% of its width, so that one is the icon shrunk into that circle
# (its rounded corners reach 39% of the width from the middle) on a full square of sky.
find_program(RSVG rsvg-convert REQUIRED)
file(READ ${ICON} art)
string(REGEX REPLACE "<\\?xml[^>]*>" "" art "${art}")
file(WRITE ${SITE}.maskable.svg
     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"0 0 128 128\">"
     "<rect width=\"128\" height=\"128\" fill=\"#8fd3ff\"/>"
     "<g transform=\"translate(64 64) scale(0.68) translate(-64 -64)\">${art}</g></svg>\n")
foreach(icon "192;${ICON};icon-192" "512;${ICON};icon-512" "512;${SITE}.maskable.svg;icon-maskable-512")
  list(GET icon 0 size)
  list(GET icon 1 svg)
  list(GET icon 2 name)
  execute_process(COMMAND ${RSVG} -w ${size} -h ${size} -o ${SITE}/${name}.png ${svg} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(REMOVE ${SITE}.maskable.svg)

# NAME.gz beside each big file, for a host that sends it as it is to a browser that takes gzip
# (nginx's gzip_static): the program and the art shrink to a quarter to a half, at no cost per
# request. Made by zopfli, whose gzip any browser reads and which takes seconds where gzip -9
# takes a moment, for a copy 4% smaller, downloaded by every phone; it writes no name or time,
# so the same build gives the same bytes.
# NAME.br beside it the same way for a browser that takes brotli, which every current one does:
# a fifth smaller again (nginx's brotli_static, Debian's libnginx-mod-http-brotli-static). Its
# largest window (24), which the format's every decoder takes.
find_program(ZOPFLI zopfli REQUIRED)
find_program(BROTLI brotli REQUIRED)
foreach(name skypop.wasm skypop.data skypop.js)
  execute_process(COMMAND ${ZOPFLI} -c ${SITE}/${name} OUTPUT_FILE ${SITE}/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${BROTLI} -q 11 -w 24 -c ${SITE}/${name} OUTPUT_FILE ${SITE}/${name}.br COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Everything the game needs to start with no network, each with its hash; the version follows
# them all, so any changed file makes a new one.
set(precache "")
set(hashes "")
foreach(name index.html style.css loader.js manifest.webmanifest icon.svg icon-192.png icon-512.png
             icon-maskable-512.png skypop.js skypop.wasm skypop.data)
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND precache "\n  \"${name}\": \"${hash}\",")
  string(APPEND hashes "${hash}")
endforeach()
string(REGEX REPLACE ",$" "\n}" precache "{${precache}")
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 SKYPOP_VERSION)
set(SKYPOP_PRECACHE "${precache}")
configure_file(${SOURCE}/sw.js ${SITE}/sw.js @ONLY)
