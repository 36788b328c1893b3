#!/usr/bin/env bash
# Builds the game and runs every test: once in a normal build (gcc), once with AddressSanitizer
# and UndefinedBehaviorSanitizer (clang), with a short run of each fuzz target; warnings are
# errors in both; then the web build, played in Chromium. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh web  # the test group and the web build's tools

jobs=${MIRO_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Each step says what it took: wall seconds and CPU-seconds (user + system, of everything it
# ran), and the end lists every step's share, so that the test command's time is measured where
# it is spent.
steps=()
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
cpu_now() {  # CPU-seconds of this shell's finished children so far, into $cpu
  times >"$times_file"  # in this shell: a $(...) would count the subshell's children only
  cpu=$(awk 'NR == 2 { n = 0; for (i = 1; i <= 2; i++) { split($i, t, "m"); n += t[1] * 60 + t[2] } print n }' "$times_file")
}
step() {
  local name=$1 wall0 cpu0 line
  shift
  echo "== $name =="
  wall0=$(date +%s.%N)
  cpu_now
  cpu0=$cpu
  "$@"
  cpu_now
  line=$(awk -v w0="$wall0" -v w1="$(date +%s.%N)" -v c0="$cpu0" -v c1="$cpu" \
    'BEGIN { printf "%7.0f %9.0f", w1 - w0, c1 - c0 }')
  steps+=("$line  $name")
  echo "== $name: wall and CPU seconds $line =="
}
report() {
  echo "== the steps (wall seconds, CPU-seconds) =="
  printf '%s\n' "${steps[@]}" | awk '{ w += $1; c += $2; print } END { printf "%7.0f %9.0f  all\n", w, c }'
}

checks() {
  bash tools/check-format.sh
  bash tools/check-sizes.sh
}
# A compiler cache (ccache, in the user's cache folder; paths under the checkout hashed relative
# to it) makes a later run, here or in a clean clone at the same place, compile only what
# changed. MIRO_CCACHE=0 builds without it: a cold build, as on a fresh machine.
launcher=()
if [ "${MIRO_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$PWD
  # The tests' precompiled header is cached too (its inputs are hashed as any header's).
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
else
  launcher=(-UCMAKE_CXX_COMPILER_LAUNCHER)
fi
build_in() {  # build_in DIR CMAKE-OPTIONS...: configures and builds
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
# Twice as many tests at once as there are jobs: many of them wait (a window's frames at the
# display's pace, a server's deadlines, a request's time-out) rather than compute, and on two
# cores a waiting test would otherwise hold one of the two places.
test_in() { (cd "$1" && ctest --output-on-failure -j "$((jobs * 2))"); }
benchmarks() {
  ./build/bench/miro_bench --benchmark_min_time=0.05
  bash bench/rank_server.sh --short build
}

step "format and file sizes" checks

# Both builds are unity builds (MIRO_UNITY: sources in batches, half the CPU time of a clean
# build); the normal build's debug information is line tables and functions (-g1), enough for
# every stack a test prints, in two thirds of the time of full -g.
step "build" build_in build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRO_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DMIRO_UNITY=ON \
  -DMIRO_BUILD_TESTS=ON -DMIRO_BUILD_BENCH=ON -DMIRO_CHECK_HEADERS=ON
step "tests" test_in build

# Built with clang: its UndefinedBehaviorSanitizer covers float-to-integer overflow, and the
# same build holds the fuzz targets, each of which runs a few seconds from its seeds as a test
# (tools/fuzz.sh runs them longer, in the same build).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
step "build with sanitizers (clang)" build_in build-asan-clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRO_SANITIZE=ON -DMIRO_FUZZ=ON -DMIRO_BUILD_TESTS=ON \
  -DMIRO_UNITY=ON \
  -DMIRO_BUILD_BENCH=OFF -DMIRO_WERROR=ON \
  -DMIRO_CHECK_HEADERS=OFF  # the normal build has checked every header alone
step "tests with sanitizers, fuzz targets briefly" test_in build-asan-clang

# The web game: built (its libraries once per cache, MIRO_WEB_CACHE) and played in Debian's
# Chromium by touch at two phone sizes against a ranking server (tests/web/browser_test.py).
web() {
  MIRO_JOBS=$jobs bash tools/web.sh --werror
  /usr/bin/python3 tests/web/browser_test.py
}
step "web build and browser suite" web

step "replays recorded by each build verify in the other (gcc, clang with sanitizers)" \
  bash tools/cross-verify.sh build build-asan-clang

step "benchmarks (a short pass, figures printed)" benchmarks
report
