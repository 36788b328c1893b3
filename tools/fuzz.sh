#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# each for a given time from its seeds, a few at once. Fails when any target finds something;
# the input that shows it is kept in build-asan-clang/fuzz/findings/.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]     default: 600 seconds each, every target
#   MIRO_JOBS=N                             targets run at once (and compile jobs); default 4
#
# Targets: tiled template data save settings input.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(tiled template data save settings input replay)
jobs=${MIRO_JOBS:-4}
# The test command's sanitizer build, configured the same way, so that the two share it.
dir=build-asan-clang

cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMIRO_SANITIZE=ON -DMIRO_FUZZ=ON -DMIRO_BUILD_BENCH=OFF -DMIRO_WERROR=ON -DMIRO_CHECK_HEADERS=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dir/fuzz/logs"
seeds() {
  case $1 in
    tiled) echo assets/maps ;;
    template) echo assets/templates assets/scenes ;;
    data) echo assets/data/Particle assets/data/Player ;;
    save) echo fuzz/seeds/save fuzz/seeds/record ;;
    settings) echo fuzz/seeds/settings ;;
    input) echo fuzz/seeds/input ;;
  esac
}

run() {
  local t=$1
  mkdir -p "$dir/fuzz/corpus/$t" "$dir/fuzz/findings"
  # shellcheck disable=SC2046
  "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="fuzz/dict/$t.dict" -artifact_prefix="$dir/fuzz/findings/$t-" \
    "$dir/fuzz/corpus/$t" $(seeds "$t") >"$dir/fuzz/logs/$t.log" 2>&1
}

failed=()
running=()
names=()
for t in "${targets[@]}"; do
  while [ ${#running[@]} -ge "$jobs" ]; do
    if ! wait "${running[0]}"; then failed+=("${names[0]}"); fi
    running=("${running[@]:1}")
    names=("${names[@]:1}")
  done
  echo "fuzz: $t for ${seconds}s (log: $dir/fuzz/logs/$t.log)"
  run "$t" &
  running+=($!)
  names+=("$t")
done
for i in "${!running[@]}"; do
  if ! wait "${running[$i]}"; then failed+=("${names[$i]}"); fi
done

for t in "${targets[@]}"; do
  echo "fuzz: $t: $(grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$dir/fuzz/logs/$t.log" | tail -1)"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in: ${failed[*]} (see $dir/fuzz/logs/ and $dir/fuzz/findings/)" >&2
  exit 1
fi
echo "fuzz: no findings"
