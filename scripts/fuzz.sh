#!/usr/bin/env bash
# Fuzzes every target of a fuzz build within one budget of wall time for all
# targets together: the targets run as many at a time as the machine has
# cores, each for its share of the budget, so the whole run takes the budget
# on any machine and no target starves another of its core.
# Seeds come from build/normal/fuzz-seeds/<target>/, written by the normal
# test run from the valid (and damaged) files the tests make, and from
# fuzz/seeds/<target>/ when that exists. A target without any seed fails:
# starting from nothing, a short run reaches few of a reader's paths.
# An input that passes the time limit for one input (-timeout) is run again
# alone once every target has finished: only when it is still too slow on an
# unloaded machine is it a hang that fails the run.
# Usage: scripts/fuzz.sh <fuzz build folder> <seconds for all targets together>
set -euo pipefail
dir=$1; budget=$2
cd "$(dirname "$0")/.."
limit=10    # seconds one input may take
rss=4096    # megabytes one target may hold
mapfile -t targets < <(find "$dir/fuzz" -maxdepth 1 -type l -name 'fuzz_*' 2>/dev/null | sort)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $dir/fuzz: nothing was fuzzed"; exit 1; }
jobs=$(nproc)
[ "$jobs" -le ${#targets[@]} ] || jobs=${#targets[@]}
waves=$(( (${#targets[@]} + jobs - 1) / jobs ))
seconds=$(( budget / waves ))
[ "$seconds" -ge 1 ] || seconds=1
echo "fuzz: ${#targets[@]} targets, $jobs at a time, $seconds s each"

run_one() {  # target: fuzzes it; the status is libFuzzer's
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
  # Unless told a length, libFuzzer cuts every input at 1 MB, seeds too: the
  # longest seed sets it (each target's cap, fuzz/qx_fuzz_caps.h, covers
  # every seed the tests write), 4 KB at least as libFuzzer's own default.
  local longest
  longest=$(find "${seeds[@]}" "$corpus" -type f -printf '%s\n' | sort -n | tail -1)
  [ "${longest:-0}" -ge 4096 ] || longest=4096
  "$t" -max_total_time="$seconds" -timeout="$limit" -rss_limit_mb="$rss" -print_final_stats=0 \
    -max_len="$longest" -artifact_prefix="$dir/$name-" "$corpus" "${seeds[@]}" >"$dir/$name.log" 2>&1
}

declare -A running=() status=()
reap() {  # waits for one running target and keeps its status
  local pid rc=0
  wait -n -p pid || rc=$?
  status[${running[$pid]}]=$rc
  unset "running[$pid]"
}
for t in "${targets[@]}"; do
  while [ ${#running[@]} -ge "$jobs" ]; do reap; done
  run_one "$t" &
  running[$!]=$(basename "$t")
done
while [ ${#running[@]} -gt 0 ]; do reap; done

pass=0; fail=0
for t in "${targets[@]}"; do
  name=$(basename "$t"); rc=${status[$name]}; log=$dir/$name.log
  if [ "$rc" -eq 0 ]; then
    pass=$((pass + 1)); echo "fuzz $name: ok"; continue
  fi
  # libFuzzer ends a run whose input passed -timeout with status 70 and
  # names the input it wrote.
  input=$(sed -n 's/.*Test unit written to \(.*timeout-[0-9a-f]*\)$/\1/p' "$log" | tail -1)
  if [ "$rc" -eq 70 ] && [ -f "$input" ]; then
    echo "fuzz $name: an input took over $limit s beside the other targets; running it alone" >>"$log"
    if "$t" -timeout="$limit" -rss_limit_mb="$rss" "$input" >>"$log" 2>&1; then
      pass=$((pass + 1)); echo "fuzz $name: ok (an input over the time limit under load ran in time alone: $input)"
      continue
    fi
  fi
  fail=$((fail + 1)); echo "fuzz $name: FAILED"; tail -40 "$log"
done
echo "fuzz: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
