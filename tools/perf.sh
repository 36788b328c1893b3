#!/usr/bin/env bash
# Measures the game's cost in instructions and heap allocations under valgrind, so that the
# figures do not depend on how busy the machine is: the demo run (ingameDemoScene, a fixed seed,
# headless, nothing drawn) under callgrind, one profile part per frame, and under DHAT; start-up
# to the first drawn frame of ingameScene under callgrind; and the draw calls of a drawn demo run.
# The demo's autopilot stands in for the player's eyes and finger: its run is recorded first
# (miro-run --record, natively), and the probe plays that replay into ingameScene, so that the
# figures are the game's alone, with a player's taps and crafts entering through the input path.
#
#   tools/perf.sh [--seed N] [--frames N] [--from N] [--keep DIR] [--build DIR]
#
# --from is the first frame of the steady stretch (600), --frames the last (2400). --keep leaves
# the raw profiles in DIR (callgrind_annotate and dh_view.html read them); otherwise they go.
set -euo pipefail
cd "$(dirname "$0")/.."

seed=4
frames=2400
from=600
keep=""
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) seed=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --from) from=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "perf.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done

if ! command -v valgrind >/dev/null; then
  echo "perf.sh: valgrind is missing (tools/setup.sh installs it)" >&2
  exit 1
fi
bash tools/setup.sh
jobs=${MIRO_JOBS:-$(nproc 2>/dev/null || echo 2)}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$jobs" --target miro-perf-probe miro-run >/dev/null
probe="$build/bench/miro-perf-probe"

out=${keep:-$(mktemp -d)}
mkdir -p "$out"
if [ -z "$keep" ]; then trap 'rm -rf "$out"' EXIT; fi
rm -f "$out"/frames.cg* "$out"/startup.cg* "$out"/dhat.json

echo "perf: the demo run recorded (seed $seed, $frames frames)..." >&2
"$build/src/miro-run" --headless --scene ingameDemoScene --seed "$seed" --frames "$frames" \
  --data-dir "$out/data" --record "$out/demo.mrr" >/dev/null 2>"$out/record.log"
echo "perf: its replay under callgrind..." >&2
valgrind --tool=callgrind --dump-instr=no --dump-line=no --compress-strings=no \
  --callgrind-out-file="$out/frames.cg" "$probe" frames --replay "$out/demo.mrr" --frames "$frames" \
  >/dev/null 2>"$out/frames.log"
echo "perf: start-up under callgrind..." >&2
valgrind --tool=callgrind --dump-instr=no --dump-line=no --compress-strings=no \
  --callgrind-out-file="$out/startup.cg" "$probe" startup >/dev/null 2>"$out/startup.log"
echo "perf: its replay under DHAT..." >&2
valgrind --tool=dhat --num-callers=64 --dhat-out-file="$out/dhat.json" \
  "$probe" frames --replay "$out/demo.mrr" --frames "$frames" >/dev/null 2>"$out/dhat.log"
echo "perf: the demo run drawn at 1920x1080..." >&2
"$probe" draw --seed "$seed" --frames "$frames" --from "$from" --size 1920x1080 >"$out/draw.txt"

python3 tools/perf_report.py --dir "$out" --from "$from" --to "$frames"
