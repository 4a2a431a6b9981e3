#!/usr/bin/env bash
# Runs clang-tidy (14, with the checks of .clang-tidy) on the sources of the
# compile database of BUILD_DIR (default build; configured here when
# missing). Fails on any warning.
#   scripts/tidy.sh             every source of the tree
#   scripts/tidy.sh --changed   the sources changed against main (and their
#                               headers' includers are not followed)
# JOBS sets the parallel runs (default all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if [ "${1:-}" = "--changed" ]; then
  base=$(git merge-base HEAD main 2>/dev/null || git rev-parse HEAD)
  mapfile -t files < <(git diff --name-only "$base" -- '*.cpp' | while read -r f; do
    [ -f "$f" ] && echo "$PWD/$f"; done)
else
  mapfile -t files < <(git ls-files '*.cpp' | grep -v '^fuzz/' | sed "s|^|$PWD/|")
fi
[ ${#files[@]} -gt 0 ] || { echo "tidy: nothing to check"; exit 0; }
# Only the files the compile database knows (fuzz targets need ZERK2_FUZZ).
mapfile -t known < <(python3 - "$build/compile_commands.json" "${files[@]}" <<'PY'
import json, sys
db = {e["file"] for e in json.load(open(sys.argv[1]))}
for f in sys.argv[2:]:
    if f in db: print(f)
PY
)
[ ${#known[@]} -gt 0 ] || { echo "tidy: nothing to check"; exit 0; }
printf '%s\n' "${known[@]}" | xargs -P "${JOBS:-$(nproc)}" -n 4 \
  clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option 2> >(grep -v -e '^[0-9]* warnings\? generated' -e 'Suppressed [0-9]* warnings' -e 'Use -header-filter' >&2)
