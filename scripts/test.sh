#!/usr/bin/env bash
# Builds and runs every test: a normal build, the address+undefined sanitizer
# build, the thread sanitizer build of the threaded suites, and each fuzz
# target for a bounded time (QX_FUZZ_SECONDS, 300 by default; the targets run
# side by side, seeded by what the normal tests write).
# Usage: scripts/test.sh [normal|asan|tsan|fuzz]...
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
configs=("$@")
[ ${#configs[@]} -gt 0 ] || configs=(normal asan tsan fuzz)
export QX_DRIVER=headless

build() {  # name, extra cmake arguments...
  local dir=build/$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

for config in "${configs[@]}"; do
  echo "=== $config"
  case $config in
    normal)
      build normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
      ctest --test-dir build/normal -j "$jobs" --output-on-failure --no-tests=error ;;
    asan)
      build asan -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=address -DQX_BENCH=OFF
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build/asan -j "$jobs" --output-on-failure --no-tests=error ;;
    tsan)
      # The suites whose names end in _threads exercise real threads.
      build tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_SANITIZE=thread -DQX_BENCH=OFF
      TSAN_OPTIONS=halt_on_error=1 \
        ctest --test-dir build/tsan -j "$jobs" --output-on-failure -R '_threads\.' --no-tests=ignore ;;
    fuzz)
      if ! command -v clang++ >/dev/null; then echo "clang++ missing: fuzz targets skipped"; continue; fi
      build fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
        -DQX_FUZZ=ON -DQX_TESTS=OFF -DQX_BENCH=OFF
      bash scripts/fuzz.sh build/fuzz "${QX_FUZZ_SECONDS:-300}" ;;
    *) echo "unknown configuration: $config"; exit 2 ;;
  esac
done
