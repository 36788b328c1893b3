#!/usr/bin/env bash
# Instructions a frame with and without the HUD: runs the HUD benchmarks under callgrind,
# counting only inside Runtime::RunFrame (the frames themselves, not the set-up).
# Usage: tools/hud-cost.sh [build dir]   (needs valgrind; takes a few minutes)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bench="$build/bench/miro_bench"
[ -x "$bench" ] || { echo "hud-cost: build the benchmarks first ($bench)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "hud-cost: valgrind is not installed" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for name in BM_FrameWithHud BM_FrameWithoutHud; do
  valgrind --tool=callgrind --callgrind-out-file="$out/$name.out" --collect-atstart=no \
    --toggle-collect='miro::Runtime::RunFrame(double)' \
    "$bench" --benchmark_filter="^$name\$" >/dev/null 2>"$out/$name.log"
  total=$(grep -E '^(summary|totals):' "$out/$name.out" | head -1 | awk '{print $2}')
  # The frames of the warm-up (150) and of the benchmark (240) were counted.
  echo "$name: $((total / 390)) instructions a frame"
done
