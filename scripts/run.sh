#!/usr/bin/env bash
# Builds the program and runs it (in a window when a display is available).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/cache.sh
cmake -S . -B build/normal -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/normal -j "$(nproc)" --target zerlan
exec build/normal/zerlan "$@"
