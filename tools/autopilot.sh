#!/usr/bin/env bash
# Plays the demo scene's autopilot headless over a range of seeds and prints, per seed, the
# stage the run reached, its score and the frame it ended in: the figures that show whether a
# change to the physics changed how far the runs go.
#
#   tools/autopilot.sh [--seeds FIRST-LAST] [--frames N] [--binary PATH]
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=1-20
frames=40000
binary=build/src/miro-run
while [ $# -gt 0 ]; do
  case "$1" in
    --seeds) seeds=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --binary) binary=$2; shift 2 ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "autopilot.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
first=${seeds%-*}
last=${seeds#*-}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
total=0
echo "| seed | stage | score | frames |"
echo "|---|---|---|---|"
for seed in $(seq "$first" "$last"); do
  line=$("$binary" --headless --data-dir "$data" --scene ingameDemoScene --seed "$seed" \
    --frames "$frames" --events - 2>/dev/null | grep '"type":"gameover"' | head -1 || true)
  if [ -z "$line" ]; then
    echo "| $seed | (no game over in $frames frames) | | |"
    continue
  fi
  stage=$(echo "$line" | sed -n 's/.*"finishStageNum":\([0-9]*\).*/\1/p')
  score=$(echo "$line" | sed -n 's/.*"finishScore":\([0-9]*\).*/\1/p')
  frame=$(echo "$line" | sed -n 's/^{"frame":\([0-9]*\).*/\1/p')
  total=$((total + stage))
  echo "| $seed | $stage | $score | $frame |"
done
echo
echo "stages reached, summed over the seeds: $total"
