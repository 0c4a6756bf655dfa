#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, all at once.
# Seeds come from build/normal/fuzz-seeds/<target>/, written by the normal
# test run from the valid (and damaged) files the tests make, and from
# fuzz/seeds/<target>/ when that exists. A target without any seed fails:
# starting from nothing, a short run reaches few of a reader's paths.
set -euo pipefail
dir=$1; seconds=$2
cd "$(dirname "$0")/.."
targets=$(find "$dir/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -executable 2>/dev/null | sort)
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
fail=0; pass=0
run_one() {
  local t=$1 name; name=$(basename "$1")
  local corpus=$dir/corpus/$name; mkdir -p "$corpus"
  local seeds=()
  for s in build/normal/fuzz-seeds/$name fuzz/seeds/$name; do
    [ -n "$(ls -A "$s" 2>/dev/null)" ] && seeds+=("$s")
  done
  if [ ${#seeds[@]} -eq 0 ]; then
    echo "no seed corpus for $name: run the normal tests first (scripts/test.sh normal)" >"$dir/$name.log"
    return 1
  fi
  "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=0 -artifact_prefix="$dir/$name-" \
    "$corpus" "${seeds[@]}" >"$dir/$name.log" 2>&1
}
pids=(); names=()
for t in $targets; do run_one "$t" & pids+=($!); names+=("$(basename "$t")"); done
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then pass=$((pass + 1)); echo "fuzz ${names[$i]}: ok"
  else fail=$((fail + 1)); echo "fuzz ${names[$i]}: FAILED"; tail -40 "$dir/${names[$i]}.log"; fi
done
echo "fuzz: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
