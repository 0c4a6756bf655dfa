#!/usr/bin/env bash
# Builds and runs every test, each configuration in its own build folder:
#   normal  the normal build's tests, each program as a few shards of one
#           process each
#   asan    the same tests under the address and undefined-behaviour
#           sanitizers, each test program as a few shards of one process each,
#           every shard in shuffled order, so that a test relying on what
#           another left behind fails (the seed is printed, and
#           QX_SHUFFLE_SEED=<seed> replays it)
#   tsan    the threaded suites (names ending in _threads) under the thread
#           sanitizer, in shards, each in shuffled order as the asan tests
#   fuzz    every fuzz target, QX_FUZZ_SECONDS (240) of wall time for all of
#           them together, as many at a time as there are cores
# Every step prints its wall and CPU time. A failed step does not stop the
# configurations after it; the last line counts the steps that passed and
# failed, and the status is non-zero when any failed.
# A skipped test counts as a pass in CTest: the summary lists every skip,
# and a skip that no setting of the machine or the build explains
# (scripts/skips.py holds the few that are) fails its step. A fuzz step
# that cannot run (no compiler, no targets) fails. Last, the tests must have
# left the checkout as they found it: "git status", the files .gitignore
# covers included (outside build/), is compared with its state before them
# (a developer's uncommitted work stays out of it): scripts/checkout.sh.
# Usage: scripts/test.sh [normal|asan|tsan|fuzz]...
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
jobs=$(nproc)
configs=("$@")
[ ${#configs[@]} -gt 0 ] || configs=(normal asan tsan fuzz)
for config in "${configs[@]}"; do
  case $config in normal|asan|tsan|fuzz) ;; *) echo "unknown configuration: $config"; exit 2 ;; esac
done
export QX_DRIVER=headless

source scripts/cache.sh

hz=$(getconf CLK_TCK)
times=$(mktemp -d); trap 'rm -rf "$times"' EXIT

clean=
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  clean=$times/checkout
  bash scripts/checkout.sh snapshot >"$clean"
else
  echo "not a git checkout: whether the tests leave it as they found it is not checked"
fi
unchanged() {  # fails when the checkout differs from its state before the tests
  bash scripts/checkout.sh compare "$clean"
}
cpu() {  # process id: CPU ticks of its children that have ended
  awk '{print $16 + $17}' "/proc/$1/stat"
}
results=(); failed=0; normal_built=; seed=
digest=$times/failures
skipped=$times/skips
step() {  # name, command...: runs one step and records its result and times
  # The step runs in a subshell of its own, which counts the CPU time of
  # what it ran (a step going on in the background is not counted in it).
  local name=$1; shift
  local start=$SECONDS rc=0 pid
  echo "=== $name"
  ( "$@"; r=$?; cpu "$BASHPID" >"$times/$BASHPID"; exit "$r" ) &
  pid=$!
  wait "$pid" || rc=$?
  local line; line="$name: $((SECONDS - start)) s, CPU $(( $(cat "$times/$pid" 2>/dev/null || echo 0) / hz )) s"
  if [ "$rc" -eq 0 ]; then line="$line: ok"; else line="$line: FAILED"; failed=$((failed + 1)); fi
  echo "--- $line"
  results+=("$line")
  return "$rc"
}

build() {  # name, extra cmake arguments... (QX_BUILD_TARGET: build only that)
  local dir=build/$1; shift
  cmake -S . -B "$dir" -G Ninja -DQX_TEST_SHARDS="$jobs" "$@" >/dev/null &&
    cmake --build "$dir" -j "$jobs" ${QX_BUILD_TARGET:+--target "$QX_BUILD_TARGET"}
}

tests() {  # build folder, extra ctest arguments...
  local dir=$1; shift
  local rc=0 log=$dir/Testing/Temporary/LastTest.log console=$times/ctest
  # What failed is told again at the end, where a long log is read first;
  # CTest's own output (kept) says which tests it ended for their time.
  # A test takes a core or, driving a window that mostly waits, a display
  # (qx_test_resources in CMakeLists.txt): the window tests run beside the
  # others, one more of them than there are cores.
  local displays=$((jobs + 1)) resources=$times/resources.json
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [{"id": "0", "slots": %d}], "displays": [{"id": "0", "slots": %d}]}]}\n' \
    "$jobs" "$displays" >"$resources"
  ctest --test-dir "$dir" -j "$((jobs + displays))" --resource-spec-file "$resources" --output-on-failure \
    --no-tests=error "$@" 2>&1 | tee "$console" ||
    { rc=$?; { echo "in $dir${seed:+ (shuffle seed $seed)}:"; python3 scripts/failures.py "$log" "$console"; } >>"$digest"; }
  if ! python3 scripts/skips.py "$log" "$dir" >>"$skipped"; then
    echo "tests skipped in $dir that no setting of the machine explains: listed at the end"
    [ "$rc" -ne 0 ] || rc=1
  fi
  return "$rc"
}

missing() {  # what is missing: a step that cannot run fails
  echo "$1 missing: $2"
  return 1
}

for config in "${configs[@]}"; do
  case $config in
    normal)
      step "normal build" build normal -DCMAKE_BUILD_TYPE=RelWithDebInfo && normal_built=1 &&
        # Tests labelled "long" (the whole game replayed into a window) are
        # run by hand: ctest --test-dir build/normal -L long
        step "normal tests" tests build/normal -LE long ;;
    asan)
      seed=${QX_SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}
      # The data set is the same bytes whoever draws it: taken from the
      # normal build when this run made it.
      step "asan build" build asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_SANITIZE=address -DQX_BENCH=OFF \
        "-DQX_GAMEDATA_FROM=${normal_built:+build/normal}" &&
        echo "shards in shuffled order, seed $seed (QX_SHUFFLE_SEED=$seed replays it)" &&
        GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed \
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
          step "asan tests" tests build/asan ;;
    tsan)
      seed=${QX_SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}
      QX_BUILD_TARGET=qx_threads_tests step "tsan build" build tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -UCMAKE_CXX_FLAGS_RELWITHDEBINFO -DQX_SANITIZE=thread -DQX_BENCH=OFF &&
        echo "shards in shuffled order, seed $seed (QX_SHUFFLE_SEED=$seed replays it)" &&
        GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed TSAN_OPTIONS=halt_on_error=1 \
          step "tsan tests" tests build/tsan -R '^qx_threads_tests\.' ;;
    fuzz)
      if ! command -v clang++ >/dev/null; then
        step "fuzz build" missing clang++ "the fuzz targets are built by it (scripts/setup.sh installs it)"
        continue
      fi
      # -O1, as fuzzing builds usually are: a good part less compile time
      # than -O2 for the engine built once more, by another compiler. The
      # compiler's own linker links each of the many targets in a third of
      # the time.
      QX_BUILD_TARGET=qx_fuzz_targets step "fuzz build" build fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_C_COMPILER=clang "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" -DQX_FUZZ=ON -DQX_TESTS=OFF -DQX_BENCH=OFF &&
        step "fuzz" bash scripts/fuzz.sh build/fuzz "${QX_FUZZ_SECONDS:-240}" ;;
  esac
done

[ -z "$clean" ] || step "checkout left as found" unchanged

if [ -s "$skipped" ]; then
  echo "=== skipped tests"
  cat "$skipped"
fi
if [ -s "$digest" ]; then
  echo "=== failed tests"
  cat "$digest"
fi
echo "=== summary"
printf '%s\n' "${results[@]}"
echo "$(( ${#results[@]} - failed )) passed, $failed failed"
[ "$failed" -eq 0 ]
