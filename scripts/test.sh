#!/usr/bin/env bash
# Installs what is missing, builds the release and the sanitizer builds, and runs the whole
# test suite in both. The window test runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc)
for preset in release asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
status=0
for preset in release asan; do
  echo "== tests: $preset"
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
