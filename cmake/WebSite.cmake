# Finishes the site after the page's program is linked: our page, style and loader beside it,
# and the sizes of the files the loader fetches written into the page.
# -DSOURCE=web/ -DSITE=build/web/site -DICON=assets/icon.svg
file(SIZE ${SITE}/skypop.wasm wasm)
file(SIZE ${SITE}/skypop.data data)
set(SKYPOP_FILES "{\"skypop.wasm\": ${wasm}, \"skypop.data\": ${data}}")
configure_file(${SOURCE}/index.html ${SITE}/index.html @ONLY)
configure_file(${SOURCE}/style.css ${SITE}/style.css COPYONLY)
configure_file(${SOURCE}/loader.js ${SITE}/loader.js COPYONLY)
configure_file(${ICON} ${SITE}/icon.svg COPYONLY)
