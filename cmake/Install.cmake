# Skypop as a desktop game: the build-tree asset link, the install layout, the icon's PNG sizes,
# the .deb package and the tests of all three. Included once from the top-level CMakeLists.

set(SKYPOP_VERSION ${PROJECT_VERSION})
set(SKYPOP_APP_ID org.skypop.Skypop)  # desktop file, icon and AppStream id alike
set(SKYPOP_ICON_SIZES 32 48 64 128 256)

set(_skypop_install_record ${PROJECT_BINARY_DIR}/install_record.txt)
set(_skypop_install_dirs bin share/skypop/assets share/applications share/icons/hicolor/scalable/apps share/metainfo
    share/man/man6 share/doc/skypop)
foreach(size ${SKYPOP_ICON_SIZES})
  list(APPEND _skypop_install_dirs share/icons/hicolor/${size}x${size}/apps)
endforeach()
# First of all the install steps: which of those folders this install makes, for uninstall
# (the last step writes them down with the files).
# SKYPOP_INSTALL_RECORD in the environment names another record: the tests' installs keep
# theirs apart, so a developer's own install from this build can still be uninstalled.
install(CODE "set(SKYPOP_INSTALL_STEP begin)
set(SKYPOP_INSTALL_DIRS \"${_skypop_install_dirs}\")
set(RECORD \"${_skypop_install_record}\")
if(NOT \"\$ENV{SKYPOP_INSTALL_RECORD}\" STREQUAL \"\")
  set(RECORD \"\$ENV{SKYPOP_INSTALL_RECORD}\")
endif()
include(\"${PROJECT_SOURCE_DIR}/packaging/uninstall.cmake\")")

# The program finds its art in `assets` beside itself in the build tree, and in
# ../share/skypop/assets once installed (src/platform/storage/AssetFolder.h). A link made at
# configure time keeps the build tree reading the SVGs being edited, with no copy to go stale.
get_target_property(_skypop_bin_dir skypop RUNTIME_OUTPUT_DIRECTORY)
if(NOT _skypop_bin_dir)
  get_target_property(_skypop_bin_dir skypop BINARY_DIR)
endif()
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/assets ${_skypop_bin_dir}/assets SYMBOLIC)

# The menu's icon is the window's own (assets/icon.svg); its bitmaps are drawn from the SVG at
# build time, so there is one picture to edit.
find_program(SKYPOP_RSVG_CONVERT rsvg-convert)
if(NOT SKYPOP_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found (Debian package librsvg2-bin): it draws the icon's PNG sizes")
endif()
set(_skypop_icon_svg ${PROJECT_SOURCE_DIR}/assets/icon.svg)
set(_skypop_icon_pngs)
foreach(size ${SKYPOP_ICON_SIZES})
  set(png ${PROJECT_BINARY_DIR}/icons/${size}x${size}/${SKYPOP_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${SKYPOP_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${_skypop_icon_svg}
    DEPENDS ${_skypop_icon_svg}
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND _skypop_icon_pngs ${png})
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(skypop_icons ALL DEPENDS ${_skypop_icon_pngs})

configure_file(packaging/${SKYPOP_APP_ID}.metainfo.xml.in ${PROJECT_BINARY_DIR}/${SKYPOP_APP_ID}.metainfo.xml @ONLY)

# The program's papers: the manual page and, as Debian keeps them, the copyright and the
# changelog. Both compressed files are made without a name or time in them (gzip -n), so the
# same sources give the same package.
set(_skypop_docs)
foreach(doc skypop.6 changelog)
  set(gz ${PROJECT_BINARY_DIR}/packaging/${doc}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/${doc} ${PROJECT_BINARY_DIR}/packaging/${doc}
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/packaging/${doc}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${doc}
    VERBATIM)
  list(APPEND _skypop_docs ${gz})
endforeach()
add_custom_target(skypop_docs ALL DEPENDS ${_skypop_docs})

# What Debian's own builds add (dpkg-buildflags): checked buffer functions, a stack guard,
# and the tables that the loader fills once and then makes read-only. The sanitizers bring
# checks of their own and clash with the fortified functions, and fortifying wants an
# optimised build.
if(NOT SKYPOP_SANITIZE AND NOT SKYPOP_TSAN)
  foreach(t skypop_engine skypop_sdl skypop_game skypop_scenes skypop_app skypop)
    target_compile_definitions(${t} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    target_compile_options(${t} PRIVATE -fstack-protector-strong)
  endforeach()
  target_link_options(skypop PRIVATE -Wl,-z,relro -Wl,-z,now)
endif()

# bin and share are fixed rather than taken from GNUInstallDirs: the program looks for its art
# at ../share/skypop/assets from its own folder, so the two must keep that distance. (The .deb
# moves the program to /usr/games, the same distance from share.)
install(TARGETS skypop RUNTIME DESTINATION bin)
install(DIRECTORY assets/ DESTINATION share/skypop/assets)
install(FILES packaging/${SKYPOP_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${_skypop_icon_svg} DESTINATION share/icons/hicolor/scalable/apps RENAME ${SKYPOP_APP_ID}.svg)
install(FILES ${PROJECT_BINARY_DIR}/${SKYPOP_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PROJECT_BINARY_DIR}/packaging/skypop.6.gz DESTINATION share/man/man6)
install(FILES packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION share/doc/skypop)

install(CODE "set(SKYPOP_INSTALL_STEP end)
include(\"${PROJECT_SOURCE_DIR}/packaging/uninstall.cmake\")")

# Undoes the last install into a prefix from this build: every file it wrote, then each
# folder it made.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DRECORD=${_skypop_install_record} -P ${PROJECT_SOURCE_DIR}/packaging/uninstall.cmake
  VERBATIM)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skypop)
set(CPACK_PACKAGE_VERSION ${SKYPOP_VERSION})
set(CPACK_PACKAGE_CONTACT "The Skypop developers <developers@skypop.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "balloon-popping game for young children")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Balloons rise in a zig-zag and a tap pops them for points. Lives show as\nhearts, a game ends when they run out, and the best score is kept.\n.\nThe game shows ads: other apps of its publisher, and a banner and\ninterstitials from an ad network.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://skypop.org/)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Debian keeps games in /usr/games; a prefix install keeps bin, where a user's PATH looks.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb_layout.cmake)
# dpkg-shlibdeps names the Debian packages of every library the binary links; the font is
# opened by path at run time, so no tool can see that need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
# App names in other scripts and emoji draw from these when they are there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-droid-fallback, fonts-symbola")
include(CPack)

if(SKYPOP_TESTS)
  enable_testing()
  set(_skypop_install_test ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh)
  add_test(NAME install.prefix COMMAND bash ${_skypop_install_test} prefix ${PROJECT_BINARY_DIR} $<TARGET_FILE:skypop> "${SKYPOP_ICON_SIZES}")
  # A package of a sanitizer build is nothing anyone would ship, so only plain builds make one.
  if(NOT SKYPOP_SANITIZE AND NOT SKYPOP_TSAN)
    add_test(NAME install.deb COMMAND bash ${_skypop_install_test} deb ${PROJECT_BINARY_DIR} $<TARGET_FILE:skypop> "${SKYPOP_ICON_SIZES}")
    set_tests_properties(install.deb PROPERTIES TIMEOUT 180)
    # The package we ship is g++'s; clang fortifies fewer calls here, so lintian can't find the
    # checked ones it looks for in a clang build's program.
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set_tests_properties(install.deb PROPERTIES ENVIRONMENT "SKYPOP_LINTIAN_SKIP=hardening-no-fortify-functions")
    endif()
  endif()
  set_tests_properties(install.prefix PROPERTIES TIMEOUT 120)
endif()
