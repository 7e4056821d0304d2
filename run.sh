#!/usr/bin/env bash
# Sets up what is missing, builds Release and starts Tunedesk with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTD_BUILD_TESTS=OFF -DTD_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target tunedesk
exec build/release/src/tunedesk "$@"
