#!/usr/bin/env bash
# Installs what is missing, builds a Release build in build/ and starts the
# viewer with the given arguments.
# Usage: scripts/run.sh [PATH]
set -euo pipefail
cd "$(dirname "$0")/.."

extra=()
# The window is in Japanese by default: without a Japanese font its texts
# would show as boxes.
if ! command -v fc-list >/dev/null || [ -z "$(fc-list :lang=ja 2>/dev/null)" ]; then
  extra+=(fonts-ipafont-gothic fontconfig)
fi
scripts/deps.sh "${extra[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target tembrisk
exec build/tembrisk "$@"
