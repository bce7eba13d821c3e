#!/usr/bin/env bash
# Installs what is missing, builds the release, ASan+UBSan, ThreadSanitizer and clang builds
# and the browser's (its libraries come from a cache that scripts/web-deps.sh fills the first
# time), and runs the whole test suite in each; the browser's include the site in Chromium. Warnings are errors in all of them. The window
# tests run under Xvfb. Last the fuzz preset: every fuzz target for 20 s (SKYPOP_FUZZ_SECONDS), as
# many at a time as there are jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --test
./scripts/web-deps.sh >/dev/null
# The browser tests' driver, exactly as package-lock.json pins it; it uses the system's Chromium
# and never downloads a browser.
npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
jobs=${JOBS:-$(nproc)}
presets=(release asan tsan clang web fuzz)
for preset in "${presets[@]}"; do
  echo "== build: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
# A skipped test passes in ctest's count ("100% tests passed"), so each preset's skipped tests
# are counted and named after its run: a window test skipped for want of a display shows here.
ctest_counting_skips() {  # preset, then the command
  local preset=$1 log rc=0
  shift
  log=$(mktemp)
  "$@" 2>&1 | tee "$log" || rc=1
  local skipped
  skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log" || true)
  echo "== tests: $preset: $skipped skipped"
  grep -E '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log" | sed 's/^[[:space:]]*/   /' || true
  rm -f "$log"
  return $rc
}
status=0
for preset in "${presets[@]}"; do
  echo "== tests: $preset"
  if [ "$preset" = web ]; then
    # The games in Chromium tap moving balloons in real time: on a machine loaded by other work
    # a tap can keep missing until a wait runs out. A test that fails is run once more, and
    # ctest's output keeps the first failure for a reader to see.
    ctest_counting_skips "$preset" ctest --preset "$preset" -j "$jobs" --output-on-failure --repeat until-pass:2 || status=1
    continue
  fi
  if [ "$preset" = fuzz ]; then
    ctest_counting_skips "$preset" ctest --preset "$preset" -j "$jobs" --output-on-failure || status=1
    continue
  fi
  ctest_counting_skips "$preset" xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
