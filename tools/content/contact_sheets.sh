#!/usr/bin/env bash
# Contact sheets of the demo scene: for each seed and screen size, a screenshot every 60 frames
# (until the run ends or FRAMES), laid out by ImageMagick's montage with the frame under each.
#   tools/content/contact_sheets.sh [BUILD_DIR] [FRAMES]     writes docs/contact/SEED-WxH.jpg
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tools/setup.sh tools  # ImageMagick
game=${1:-build}/src/miro-run
frames=${2:-2400}
out=docs/contact
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for seed in 1 4 8 16; do
  for size in 1920x1080 2400x1080 1334x750 1440x1080; do
    dir="$work/$seed-$size"
    mkdir -p "$dir"
    shots=()
    for ((f = 60; f <= frames; f += 60)); do shots+=(--screenshot "$f:$dir/$(printf %05d "$f").png"); done
    "$game" --headless --scene ingameDemoScene --seed "$seed" --size "$size" --frames "$((frames + 1))" \
      "${shots[@]}" >/dev/null 2>&1 || true
    # Frames after the run has ended show the out-game scene: those are left out.
    last=$("$game" --headless --scene ingameDemoScene --seed "$seed" --size "$size" --frames "$((frames + 1))" \
      --events - 2>/dev/null | grep -m1 '"gameover"' | sed 's/.*"frame":\([0-9]*\).*/\1/' || true)
    files=()
    for png in "$dir"/*.png; do
      f=$((10#$(basename "$png" .png)))
      if [[ -z "$last" || $f -le $last ]]; then files+=(-label "frame $f" "$png"); fi
    done
    montage "${files[@]}" -font assets/fonts/Mplus1-Bold.otf -tile 6x -geometry 400x+6+6 -pointsize 14 -background '#202020' -fill '#e0e0e0' \
      -title "seed $seed, $size, every 60 frames" -quality 82 "$out/$seed-$size.jpg"
    echo "$out/$seed-$size.jpg"
  done
done
