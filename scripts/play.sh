#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in a window. Without a display the
# game says so and prints the headless command to run instead.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target skypop
exec ./build/release/skypop "$@"
