#!/usr/bin/env bash
# Runs every test program under valgrind's memcheck (a Debug build of its own).
# Usage: scripts/valgrind.sh [test_program_name...]   (default: all of them)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build-valgrind}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DZERK2_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  mapfile -t programs < <(find "$build/tests" -maxdepth 1 -type f -executable -name 'test_*' -printf '%f\n' | sort)
fi
status=0
for p in "${programs[@]}"; do
  echo "== $p"
  valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
    "$build/tests/$p" --gtest_brief=1 || status=1
done
exit $status
