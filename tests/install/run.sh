#!/usr/bin/env bash
# Installs a finished build to a prefix other than the configured one and
# builds a program outside the tree against it, once with find_package(zerk2)
# and once with pkg-config; both include <zerk2/...> and run. Also configures
# the tree as another project's subdirectory.
# Usage: run.sh <build-dir> <source-dir>
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/elsewhere"
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
configured=$(cached CMAKE_INSTALL_PREFIX)
cxx=$(cached CMAKE_CXX_COMPILER)
# The archives of a sanitizer build need the sanitizers' runtime.
sanitize=""
if [ "$(cached ZERK2_SANITIZE)" = "ON" ] || [ "$(cached ZERK2_FUZZ)" = "ON" ]; then
  sanitize="-fsanitize=address,undefined"
fi
[ "$prefix" != "$configured" ]
cmake --install "$build" --prefix "$prefix" >/dev/null

# Every public header of the tree is installed, and nothing else.
listed=$(cd "$prefix/include/zerk2" && find . -name '*.h' | sed 's|^\./||' | sort)
public=$(cd "$source" && git ls-files '*.h' 2>/dev/null | grep -v -e '/internal/' -e '_p\.h$' \
  -e '^tests/' -e '^bench/' -e '^fuzz/' -e '^tools/' -e '^examples/' -e '^esql/' | sort || true)
public=$(printf '%s\nesql/procedure.h\n' "$public" | sed '/^$/d' | sort)
if [ "$listed" != "$public" ]; then
  echo "installed headers differ from the public headers of the tree (cmake/zerk2_headers.cmake):"
  diff <(echo "$listed") <(echo "$public") || true
  exit 1
fi
if grep -rq -- '-Werror' "$prefix"/lib*/cmake/zerk2/; then
  echo "the exported targets carry -Werror"
  exit 1
fi

# As a subdirectory of another project only the libraries are configured.
cmake -S "$source/tests/install/superproject" -B "$work/superproject" \
  -DZERK2_SOURCE_DIR="$source" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
if [ -d "$work/superproject/zerk2/tests" ] || [ -d "$work/superproject/zerk2/bench" ]; then
  echo "zerk2 as a subdirectory configured its tests or benchmarks"
  exit 1
fi

export XDG_DATA_HOME="$work/data"
unset INFORMIXSERVER INFORMIXSQLHOSTS DBPATH || true

cmake -S "$source/tests/install/consumer" -B "$work/cmake-consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DZERK2_INCLUDE_ROOT="$prefix/include" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build "$work/cmake-consumer" -j "${JOBS:-4}" >/dev/null
"$work/cmake-consumer/consumer"

pcdir=$(dirname "$(find "$prefix" -name zerk2.pc | head -n1)")
flags=$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs zerk2)
# shellcheck disable=SC2086
"$cxx" -std=c++20 $sanitize "$source/tests/install/consumer/main.cpp" -o "$work/pc-consumer" $flags
rm -rf "$XDG_DATA_HOME"
"$work/pc-consumer"
