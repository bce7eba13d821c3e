#!/usr/bin/env bash
# The time a headless run's --dump-state takes with 20,000 and 200,000 settings rows, a settings
# file no player makes but a tampered one may: ten times the rows should cost about ten times,
# not a hundred (200,000 rows once took 25 s).
#
# Usage: bench/dump_state_rows.sh    (needs build/release/skypop)
# Ends within 600 s: each run is stopped after 300 s.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() {  # rows -> seconds of one run
    mkdir -p "$work/$1"
    python3 - "$work/$1/settings.db" "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)")
db.executemany("INSERT INTO settings VALUES(?, ?)", (("key%07d" % i, i) for i in range(int(sys.argv[2]))))
db.commit()
PY
    local start end
    start=$(date +%s.%N)
    timeout 300 build/release/skypop --headless --frames 2 --data-dir "$work/$1" --dump-state "$work/$1/state.json" >/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

small=$(seconds 20000)
large=$(seconds 200000)
printf '20,000 rows: %.2f s   200,000 rows: %.2f s   ratio %.1f (linear: about 10)\n' "$small" "$large" \
    "$(echo "$large / $small" | bc -l)"
