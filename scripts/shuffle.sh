#!/usr/bin/env bash
# Runs every test program's shards as CTest runs them (the same shard count,
# shard index, filter and environment, read from CTest itself), each shard in
# the shuffled order of each of SEEDS seeds, as many shard runs at a time as
# there are cores. A test that relies on what another left behind fails for
# some order: each failing test is printed as it is found, with the command
# that runs its shard in that order again. A summary at the end counts the
# seeds and shard runs and lists the failures by test.
# Run by hand (it is long: every seed runs every test of every build once);
# CI runs each shard in one new random order a run.
# Usage: scripts/shuffle.sh [-j jobs] [-s first-seed] [-b build-folder]... [-p program] [seeds]
#   seeds        how many seeds (20): first-seed, first-seed + 1, ...
#   -s           the first seed (a random one when not given)
#   -b           a build folder, as often as wanted (build/normal,
#                build/asan and build/tsan, those of them that are built)
#   -p           only the test programs whose name matches this extended
#                regular expression (every one)
#   -j           shard runs at a time (the number of cores)
# The logs of failed runs stay in build/shuffle/ (QX_SHUFFLE_LOGS: another folder).
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc); first=; builds=(); programs=
while getopts "j:s:b:p:" option; do
  case $option in
    j) jobs=$OPTARG ;;
    s) first=$OPTARG ;;
    b) builds+=("${OPTARG%/}") ;;
    p) programs=$OPTARG ;;
    *) sed -n 's/^# Usage: /usage: /p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
seeds=${1:-20}
first=${first:-$((RANDOM % 90000 + 1))}
if [ ${#builds[@]} -eq 0 ]; then
  for dir in build/normal build/asan build/tsan; do [ -f "$dir/CTestTestfile.cmake" ] && builds+=("$dir"); done
fi
[ ${#builds[@]} -gt 0 ] || { echo "no build folder with tests"; exit 2; }

logs=${QX_SHUFFLE_LOGS:-build/shuffle}
mkdir -p "$logs"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

# The shards of each build: one line per shard, tab-separated: build folder,
# working folder, timeout, program, then its environment's assignments. A
# test run alone under its own name holds one test, whose order cannot
# matter: left out.
for dir in "${builds[@]}"; do
  ctest --test-dir "$dir" --show-only=json-v1 | python3 -c '
import json, sys
folder = sys.argv[1]
for test in json.load(sys.stdin)["tests"]:
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    env = props.get("ENVIRONMENT", [])
    if not any(e.startswith("GTEST_TOTAL_SHARDS=") for e in env):
        continue
    print("\t".join([folder, props.get("WORKING_DIRECTORY", folder), str(int(props.get("TIMEOUT", 1800))),
                     test["command"][0]] + env))
' "$dir" >>"$work/all" || exit 2
done
# The program is the fourth field.
awk -F'\t' -v only="$programs" 'only == "" || $4 ~ "/(" only ")$"' "$work/all" >"$work/shards"
shards=$(wc -l <"$work/shards")
[ "$shards" -gt 0 ] || { echo "no sharded test programs in ${builds[*]}"; exit 2; }

# What the sanitized builds need, as scripts/test.sh sets it.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 TSAN_OPTIONS=halt_on_error=1 \
  QX_DRIVER=headless

# Prints what it reads while no other shard run or the loop prints: the
# shell writes a line at a time, so lines of runs ending together would mix.
say() { flock "$work/lock" cat; }

# One shard run: its failures are printed and recorded, one line a failed
# test: the test, then the command that reproduces it.
run() {  # seed, run number, shard line
  local seed=$1 number=$2; local -a fields; IFS=$'\t' read -r -a fields <<<"$3"
  local folder=${fields[1]} limit=${fields[2]} program=${fields[3]}
  local -a env=("${fields[@]:4}" GTEST_SHUFFLE=1 "GTEST_RANDOM_SEED=$seed")
  local log=$work/run$number rc=0
  (cd "$folder" && timeout -k 10 "$limit" env "${env[@]}" "$program" >"$log" 2>&1) || rc=$?
  [ "$rc" -eq 0 ] && { rm -f "$log"; echo ok >>"$work/runs"; return; }
  local name; name=$(printf '%s\n' "${env[@]}" | sed -n 's/^GTEST_SHARD_INDEX=//p')
  name="$(basename "$program").shard$name.seed$seed"
  mv "$log" "$logs/$name.log"
  local assign; assign=$(printf "%q " "${env[@]}")
  local run=$program
  [ "$(dirname "$program")" = "$folder" ] && run=./$(basename "$program")
  local again="(cd ${folder#"$PWD/"} && $assign$run)"
  # The tests GoogleTest reports failed; else (a crash, a timeout, a
  # sanitizer's report at exit) the test that started last and did not end.
  local failed; failed=$(sed -n 's/^\[  FAILED  \] \([^ ]*\) (.*/\1/p' "$logs/$name.log")
  if [ -z "$failed" ]; then
    failed=$(awk '/^\[ RUN      \]/ {t = $4} /^\[       OK \]|^\[  FAILED  \]/ {t = ""} END {print t}' "$logs/$name.log")
    if [ "$rc" -eq 124 ]; then failed="${failed:-(no test)} (timed out)"
    else failed="${failed:-(at exit)} (status $rc)"; fi
  fi
  while IFS= read -r test; do
    printf '%s\t%s\t%s\n' "$test" "$again" "$logs/$name.log" >>"$work/failures"
    printf 'FAILED %s\n  again: %s\n  log: %s\n' "$test" "$again" "$logs/$name.log" | say
  done <<<"$failed"
  echo failed >>"$work/runs"
}

echo "seeds $first to $((first + seeds - 1)), $shards shards of ${builds[*]}, $jobs at a time"
touch "$work/runs" "$work/failures"
start=$SECONDS number=0
for ((seed = first; seed < first + seeds; seed++)); do
  while IFS= read -r line; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    number=$((number + 1))
    # No shard run reads the list of shards this loop reads.
    run "$seed" "$number" "$line" </dev/null &
  done <"$work/shards"
  done_runs=$(wc -l <"$work/runs")
  echo "seed $seed started; $done_runs shard runs ended, $(($(wc -l <"$work/failures"))) failures, $((SECONDS - start)) s" | say
done
wait

runs=$(wc -l <"$work/runs"); bad=$(grep -c failed "$work/runs")
echo "=== $seeds seeds, $runs shard runs ($bad failed) in $((SECONDS - start)) s"
if [ -s "$work/failures" ]; then
  echo "=== failed tests (times failed, then one command that fails it)"
  sort -s -t$'\t' -k1,1 "$work/failures" | awk -F'\t' '$1 != last {if (last != "") print last " (" n " times)\n  " again
      last = $1; n = 0; again = $2} {n++} END {print last " (" n " times)\n  " again}'
  exit 1
fi
echo "no test failed"
