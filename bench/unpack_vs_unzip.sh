#!/usr/bin/env bash
# Unpacking a catalogue of 100 pictures, the game's way (libzip, one 2048-byte buffer per
# entry) beside Info-ZIP's unzip on the same archive, on the same disk, turn about.
# Goal: no slower than 1.2x unzip, and peak memory growth under 4 MB whatever the size.
#   bench/unpack_vs_unzip.sh [RUNS]        (after cmake --build --preset release)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
tool=./build/release/bench/unpack_catalogue
[ -x "$tool" ] || { echo "build first: cmake --build --preset release" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Pictures do not compress: random bytes stand in for PNG and JPEG data.
make_archive() {  # MEGABYTES FILE
  python3 - "$1" "$2" <<'PY'
import os, sys, zipfile
total, path = int(sys.argv[1]) << 20, sys.argv[2]
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("Ads.json", "[]")
    for i in range(100):
        z.writestr(f"ad_{i:03}.png", os.urandom(total // 100))
PY
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

printf "%-8s %-10s %-12s %-12s %-7s %-18s %-16s\n" archive entries "unzip s" "libzip s" ratio "growth KB (ours)" "max RSS KB unzip/ours"
for mb in 16 64; do
  archive="$work/catalogue_$mb.zip"
  make_archive "$mb" "$archive"
  : >"$work/ours" ; : >"$work/theirs"; growth=0; rss=0
  for _ in $(seq "$runs"); do
    rm -rf "$work/a" "$work/b"; mkdir -p "$work/a" "$work/b"; sync
    /usr/bin/time -f "%e %M" -o "$work/t" unzip -qq -o "$archive" -d "$work/a"
    read -r s kb <"$work/t"; echo "$s" >>"$work/theirs"; rss=$kb; ourRss=0
    # Both timed as whole processes, start-up included.
    out=$(/usr/bin/time -f "%e %M" -o "$work/t" "$tool" "$archive" "$work/b")
    read -r s kb <"$work/t"; echo "$s" >>"$work/ours"; ourRss=$kb
    g=$(echo "$out" | awk '{print $6}'); [ "$g" -gt "$growth" ] && growth=$g
    entries=$(echo "$out" | awk '{print $2}')
  done
  cmp -s "$work/a/ad_042.png" "$work/b/ad_042.png" || { echo "the two unpacked files differ" >&2; exit 1; }
  theirs=$(median <"$work/theirs"); ours=$(median <"$work/ours")
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')
  printf "%-8s %-10s %-12s %-12s %-7s %-18s %-16s\n" "${mb} MB" "$entries" "$theirs" "$ours" "$ratio" "$growth" "$rss/$ourRss"
done
