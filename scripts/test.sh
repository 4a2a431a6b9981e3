#!/usr/bin/env bash
# Builds the project (Release, warnings as errors) and runs every test.
# BUILD_DIR and extra CMake arguments may be given: scripts/test.sh -DZERK2_SANITIZE=ON
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
