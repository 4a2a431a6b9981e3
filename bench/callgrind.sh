#!/usr/bin/env bash
# Instructions of the timed work of benchmarks, counted by callgrind: only
# the functions named measured_* are collected, and the count is divided by
# the iterations Google Benchmark ran.
#   bench/callgrind.sh PROGRAM FILTER...   (each FILTER a benchmark name regex)
# Prints one line per filter: name, instructions per iteration.
# ZERK2_BENCH_ROWS and ZERK2_BENCH_ITERATIONS pass through the environment;
# every benchmark a filter selects must run a fixed number of iterations.
set -euo pipefail
program="$1"
shift
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for filter in "$@"; do
  valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measured_*' \
    --callgrind-out-file="$out/cg.out" "$program" --benchmark_filter="$filter" \
    --benchmark_format=csv >"$out/bench.csv" 2>"$out/valgrind.log"
  iterations="$(awk -F, 'NR > 1 && $1 !~ /^name/ { print $2; exit }' "$out/bench.csv")"
  total="$(callgrind_annotate "$out/cg.out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); if (!done) print $1; done = 1 }')"
  awk -v f="$filter" -v t="$total" -v n="$iterations" \
    'BEGIN { printf "%-40s %14.0f instructions per iteration (%d iterations)\n", f, t / n, n }'
done
