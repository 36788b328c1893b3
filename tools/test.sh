#!/usr/bin/env bash
# Builds the game and runs every test: once in a normal build, once with AddressSanitizer and
# UndefinedBehaviorSanitizer. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=${MIRO_JOBS:-$(nproc 2>/dev/null || echo 2)}

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

echo "== build and test =="
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== build and test with sanitizers =="
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DMIRO_SANITIZE=ON -DMIRO_BUILD_BENCH=OFF \
  -DMIRO_CHECK_HEADERS=OFF  # the normal build has checked every header alone

echo "== benchmarks (a short pass, figures printed) =="
./build/bench/miro_bench --benchmark_min_time=0.05
bash bench/rank_server.sh --short build
