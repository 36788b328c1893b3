#!/usr/bin/env bash
# Instructions a frame with and without the HUD: runs the HUD benchmarks under callgrind,
# counting only the measured frames (bench/HudBench.cpp's MeasuredFrame), not the set-up.
# Usage: tools/hud-cost.sh [build dir] [frames]   (needs valgrind; a few minutes)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
frames=${2:-30}
bench="$build/bench/miro_bench"
[ -x "$bench" ] || { echo "hud-cost: build the benchmarks first ($bench)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "hud-cost: valgrind is not installed (tools/setup.sh tools)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for name in BM_FrameWithHud BM_FrameWithoutHud; do
  MIRO_HUD_FRAMES=$frames valgrind --tool=callgrind --callgrind-out-file="$out/$name.out" \
    --collect-atstart=no --toggle-collect='*MeasuredFrame*' \
    "$bench" --benchmark_filter="^$name/" >"$out/$name.txt" 2>"$out/$name.log"
  total=$(grep -E '^(summary|totals):' "$out/$name.out" | head -1 | awk '{print $2}')
  calls=$(grep -o 'ui_draw_calls_per_frame=[0-9.]*' "$out/$name.txt" | cut -d= -f2)
  echo "$name: $((total / frames)) instructions a frame, $calls UI draw calls a frame"
done
