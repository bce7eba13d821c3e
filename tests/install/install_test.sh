#!/usr/bin/env bash
# The game as a player gets it: installed with `cmake --install` into a fresh prefix ("prefix"),
# or from its .deb unpacked into a throwaway root ("deb"). The installed files are validated with
# the desktop's own tools (the package with lintian too), and the installed program, run
# headless from an unrelated folder, must draw exactly the picture the build-tree program draws.
# A prefix install is then uninstalled, and must leave the prefix as it found it.
#
# Usage: install_test.sh prefix|deb BUILD_DIR BUILD_TREE_PROGRAM ICON_SIZES(;-separated)
set -euo pipefail
mode=$1 build=$2 reference=$3
IFS=';' read -r -a icon_sizes <<<"$4"
id=org.skypop.Skypop
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs a program headless in a fresh folder of its own, with SKYPOP_ASSETS unset unless given
# (as NAME=VALUE after the first two arguments), playing a tap and taking a screenshot. No
# display either, as on a server: with one, SDL's D-Bus connection keeps a buffer for the life
# of the process, which the sanitizer build's leak check would report.
play() {  # program screenshot [NAME=VALUE...]
    local program=$1 shot=$2 here
    shift 2
    here=$(mktemp -d "$work/cwd.XXXX")
    printf '0.5 tap 0.5 0.5\n3 screenshot %s\n' "$shot" >"$here/script"
    (cd "$here" && env -u SKYPOP_ASSETS -u DISPLAY -u WAYLAND_DISPLAY "$@" "$program" --headless --seconds 3.1 --script script \
        --data-dir "$here/data" >"$here/out" 2>&1) || { cat "$here/out" >&2; return 1; }
}

# PNG width and height from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }'; }

check_tree() {  # prefix program-folder
    local p=$1 f size
    for f in "$2/skypop" share/skypop/assets/sky.svg share/applications/$id.desktop \
             share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg \
             share/man/man6/skypop.6.gz share/doc/skypop/copyright share/doc/skypop/changelog.gz; do
        [[ -f $p/$f ]] || fail "$f is not installed"
    done
    for size in "${icon_sizes[@]}"; do
        f=$p/share/icons/hicolor/${size}x$size/apps/$id.png
        [[ -f $f ]] || fail "no ${size}x$size icon"
        [[ $(png_size "$f") == "${size}x$size" ]] || fail "the ${size}x$size icon is $(png_size "$f")"
    done
    desktop-file-validate "$p/share/applications/$id.desktop" || fail "desktop-file-validate"
    # A desktop ties the window to its menu entry by the window's class: the app id.
    grep -qx "StartupWMClass=$id" "$p/share/applications/$id.desktop" || fail "StartupWMClass is not $id"
    appstreamcli validate --no-net "$p/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
}

play "$reference" "$work/expected.png" || fail "the build-tree program did not run"

case $mode in
prefix)
    p=$work/prefix
    # A folder the user had before, with a file of theirs in it: uninstalling leaves both.
    mkdir -p "$p/share/applications"
    echo mine >"$p/share/applications/mimeinfo.cache"
    (cd "$p" && find . | sort) >"$work/before"
    # The build's own record belongs to whoever installed from this build by hand: this test
    # keeps a record of its own and must leave that one as it was. With none there yet, a
    # user's install is made beside the test's and uninstalled as a user would, afterwards.
    user_record=$build/install_record.txt
    record_before=absent
    [[ -e $user_record ]] && record_before=$(sha256sum <"$user_record")
    if [[ $record_before == absent ]]; then
        env -u SKYPOP_INSTALL_RECORD cmake --install "$build" --prefix "$work/user" >"$work/user.log" \
            || { cat "$work/user.log" >&2; fail "the user's cmake --install"; }
        trap 'rm -f "$user_record"; rm -rf "$work"' EXIT
    fi
    export SKYPOP_INSTALL_RECORD=$work/record.txt
    # Installing twice into the same prefix still uninstalls the folders the first one made.
    for _ in 1 2; do
        cmake --install "$build" --prefix "$p" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install"; }
    done
    check_tree "$p" bin
    play "$p/bin/skypop" "$work/installed.png" || fail "the installed program did not run"
    cmp -s "$work/expected.png" "$work/installed.png" || fail "the installed program draws another picture"

    # The installed program reads the installed art, not the source tree's: with it moved away
    # it fails and names where it looked; SKYPOP_ASSETS then points at the moved copy.
    mv "$p/share/skypop/assets" "$work/moved-assets"
    if play "$p/bin/skypop" "$work/none.png" 2>"$work/missing.err"; then fail "ran without its art"; fi
    grep -qF "$p/share/skypop/assets" "$work/missing.err" || { cat "$work/missing.err" >&2; fail "the error does not say where it looked"; }
    play "$p/bin/skypop" "$work/override.png" SKYPOP_ASSETS="$work/moved-assets" || fail "SKYPOP_ASSETS is not followed"
    cmp -s "$work/expected.png" "$work/override.png" || fail "SKYPOP_ASSETS draws another picture"

    cmake -DRECORD="$SKYPOP_INSTALL_RECORD" -P "$source_dir/packaging/uninstall.cmake" || fail "uninstall"
    (cd "$p" && find . | sort) >"$work/after"
    diff "$work/before" "$work/after" >&2 || fail "uninstalling left the prefix otherwise than it was"

    if [[ $record_before == absent ]]; then
        [[ -f $work/user/bin/skypop ]] || fail "the test's uninstall took the user's install away"
        cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 \
            || { cat "$work/uninstall.log" >&2; fail "the user's uninstall after the test"; }
        [[ ! -e $work/user ]] || fail "the user's uninstall left $(cd "$work/user" && find . -type f | head -3)"
    else
        [[ $(sha256sum <"$user_record") == "$record_before" ]] || fail "the test changed the build's install record"
    fi
    ;;
deb)
    cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack"; }
    debs=("$work"/pkg/*.deb)
    deb=${debs[0]}
    [[ -f $deb ]] || fail "cpack made no .deb"
    depends=$(dpkg-deb -f "$deb" Depends)
    # The libraries come from dpkg-shlibdeps, the font from our own list; apt must find every
    # one of them among Debian's packages, versions included.
    for need in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0 fonts-dejavu-core; do
        grep -qE "(^|, )$need( |,|$)" <<<"$depends" || fail "Depends lacks $need: $depends"
    done
    apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt cannot satisfy Depends: $depends"; }

    # Clean at lintian's pedantic level, information tags included.
    command -v lintian >/dev/null || fail "lintian not found (Debian package lintian; scripts/install-deps.sh --test)"
    lintian --pedantic --display-info --fail-on error,warning,info,pedantic \
        ${SKYPOP_LINTIAN_SKIP:+--suppress-tags "$SKYPOP_LINTIAN_SKIP"} "$deb" >"$work/lintian.log" 2>&1 \
        || { cat "$work/lintian.log" >&2; fail "lintian"; }

    dpkg-deb -x "$deb" "$work/root"
    check_tree "$work/root/usr" games
    [[ ! -e $work/root/usr/bin ]] || fail "the package has a /usr/bin beside /usr/games"
    play "$work/root/usr/games/skypop" "$work/unpacked.png" || fail "the packaged program did not run"
    cmp -s "$work/expected.png" "$work/unpacked.png" || fail "the packaged program draws another picture"
    ;;
*) fail "unknown mode $mode" ;;
esac
echo "install test ($mode): ok"
