#!/usr/bin/env bash
# Builds the project (Release, warnings as errors) and runs every test.
# BUILD_DIR, JOBS (parallel jobs, default all cores) and extra CMake arguments may be given:
#   JOBS=4 scripts/test.sh -DZERK2_SANITIZE=ON
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
ctest --test-dir "$build" --output-on-failure -j "${JOBS:-$(nproc)}"
