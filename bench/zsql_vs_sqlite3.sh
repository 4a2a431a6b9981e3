#!/usr/bin/env bash
# zsql against the sqlite3 command-line shell, side by side in one run, on
# the same data:
#   - CSV print of an eight-column table: zsql --format csv on its database,
#     sqlite3 -csv on the very same database file (an embedded database is
#     one SQLite file);
#   - LOAD of the rows in the unload format against sqlite3's .import of the
#     same rows.
# Wall time and peak memory (maximum resident set size) come from GNU time.
# With ZSQL_BENCH_CALLGRIND=1 each command also runs under callgrind and the
# instruction counts are compared, which a loaded machine does not disturb.
#
#   bench/zsql_vs_sqlite3.sh [BUILD_DIR [ROWS]]      (defaults: build, 1000000)
#
# Needs the Release build of zsql, sqlite3 and GNU time
# (`scripts/install-deps.sh --bench` installs both).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rows="${2:-1000000}"
zsql="$(pwd)/$build/tools/zsql/zsql"
for tool in "$zsql" sqlite3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
unset INFORMIXSERVER INFORMIXSQLHOSTS DBPATH
cd "$work"

# The rows: every column type of a shop's table, values of varying length.
awk -v n="$rows" 'BEGIN {
  for (i = 1; i <= n; i++)
    printf "%d|customer %d|city %d|%d|%d.%02d|%02d/%02d/%04d|note for row %d|%d.25|\n",
           i, i, i % 977, i % 30000, i % 100000, i % 100, 1 + i % 12, 1 + i % 28,
           2000 + i % 30, i, i % 1000
}' > rows.unl
sed 's/|$//' rows.unl > rows.psv  # sqlite3 reads no final delimiter

"$zsql" --create bench -e "create table t (id integer, name char(20), city varchar(30),
  qty smallint, price decimal(10,2), day date, note varchar(40), score float);" >/dev/null
sqlite3 plain.db "create table t (id integer, name text, city text, qty integer,
  price real, day text, note text, score real);"

# Runs a command, prints "seconds peak_kib"; with callgrind on, the command
# runs a second time under it and "instructions" follows.
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time.out" "$@" >/dev/null
  local line
  line="$(cat "$work/time.out")"
  if [ "${ZSQL_BENCH_CALLGRIND:-0}" = 1 ]; then
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$@" >/dev/null 2>"$work/cg.log"
    line="$line $(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$work/cg.log")"
  fi
  echo "$line"
}
reset_zsql() { "$zsql" bench -e "delete from t;" >/dev/null; }
reset_sqlite() { sqlite3 plain.db "delete from t;"; }

load_twice() {  # the callgrind run loads once more: empty the table (command $1) between
  local reset="$1"
  shift
  /usr/bin/time -f '%e %M' -o "$work/time.out" "$@" >/dev/null
  local line
  line="$(cat "$work/time.out")"
  if [ "${ZSQL_BENCH_CALLGRIND:-0}" = 1 ]; then
    "$reset"
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$@" >/dev/null 2>"$work/cg.log"
    line="$line $(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$work/cg.log")"
  fi
  echo "$line"
}
read -r zload_s zload_k zload_i < <(load_twice reset_zsql "$zsql" bench -e "load from 'rows.unl' insert into t;")
read -r sload_s sload_k sload_i < <(load_twice reset_sqlite sqlite3 plain.db -cmd ".mode list" \
  -cmd ".separator |" ".import rows.psv t")
db="$XDG_DATA_HOME/zerk2/default/bench.db"
read -r zcsv_s zcsv_k zcsv_i < <(measure "$zsql" bench --format csv -e "select * from t;")
read -r scsv_s scsv_k scsv_i < <(measure sqlite3 -csv -header "$db" "select * from t;")

check_rows() {
  local n
  n="$("$zsql" bench --format csv -e "select count(*) from t;" | tail -1)"
  [ "$n" = "$rows" ] || { echo "zsql loaded $n rows, not $rows" >&2; exit 1; }
}
check_rows

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
printf '%-28s %10s %10s %8s %12s %12s\n' "$rows rows" "zsql s" "sqlite3 s" "ratio" \
  "zsql MiB" "sqlite3 MiB"
printf '%-28s %10s %10s %8s %12s %12s\n' "CSV print of the table" "$zcsv_s" "$scsv_s" \
  "$(ratio "$zcsv_s" "$scsv_s")" "$(mib "$zcsv_k")" "$(mib "$scsv_k")"
printf '%-28s %10s %10s %8s %12s %12s\n' "LOAD / .import" "$zload_s" "$sload_s" \
  "$(ratio "$zload_s" "$sload_s")" "$(mib "$zload_k")" "$(mib "$sload_k")"
if [ "${ZSQL_BENCH_CALLGRIND:-0}" = 1 ]; then
  printf '%-28s %16s %16s %8s\n' "instructions" "zsql" "sqlite3" "ratio"
  printf '%-28s %16s %16s %8s\n' "CSV print of the table" "$zcsv_i" "$scsv_i" \
    "$(ratio "$zcsv_i" "$scsv_i")"
  printf '%-28s %16s %16s %8s\n' "LOAD / .import" "$zload_i" "$sload_i" \
    "$(ratio "$zload_i" "$sload_i")"
fi
