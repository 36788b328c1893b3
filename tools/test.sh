#!/usr/bin/env bash
# Builds the game and runs every test: once in a normal build (gcc), once with AddressSanitizer
# and UndefinedBehaviorSanitizer (clang), with a short run of each fuzz target; warnings are
# errors in both. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh test

jobs=${MIRO_JOBS:-$(nproc 2>/dev/null || echo 2)}

echo "== format =="
bash tools/check-format.sh

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

echo "== build and test =="
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRO_WERROR=ON \
  -DMIRO_BUILD_TESTS=ON -DMIRO_BUILD_BENCH=ON -DMIRO_CHECK_HEADERS=ON

# Built with clang: its UndefinedBehaviorSanitizer covers float-to-integer overflow, and the
# same build holds the fuzz targets, each of which runs a few seconds from its seeds as a test
# (tools/fuzz.sh runs them longer, in the same build).
echo "== build and test with sanitizers (clang), fuzz targets briefly =="
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-asan-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMIRO_SANITIZE=ON -DMIRO_FUZZ=ON -DMIRO_BUILD_TESTS=ON -DMIRO_BUILD_BENCH=OFF -DMIRO_WERROR=ON \
  -DMIRO_CHECK_HEADERS=OFF  # the normal build has checked every header alone

echo "== replays recorded by each build verify in the other (gcc, clang with sanitizers) =="
bash tools/cross-verify.sh build build-asan-clang

echo "== benchmarks (a short pass, figures printed) =="
./build/bench/miro_bench --benchmark_min_time=0.05
bash bench/rank_server.sh --short build
