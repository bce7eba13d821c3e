#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game: in a window when there is a display,
# otherwise a short headless game whose final state is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target skypop
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/release/skypop "$@"
fi
echo "No display found: playing a short headless game instead."
script=$(mktemp)
trap 'rm -f "$script"' EXIT
printf '%s\n' "0.5 tap 0.5 0.5" "3 tap-tag balloon" "4 tap-tag balloon" "5 tap-tag balloon" >"$script"
./build/release/skypop --headless --seconds 10 --script "$script" --dump-state /dev/stdout "$@"
