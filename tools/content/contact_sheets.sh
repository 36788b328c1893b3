#!/usr/bin/env bash
# Contact sheets of the demo scene: for each seed and screen size, a screenshot every 60 frames
# (until the run ends or FRAMES), laid out by ImageMagick's montage with the frame under each.
#   tools/content/contact_sheets.sh [BUILD_DIR] [FRAMES]     writes docs/contact/SEED-WxH.jpg
#   tools/content/contact_sheets.sh --kinds [BUILD_DIR]
# --kinds writes docs/contact/kinds-WxH.jpg instead: a row for each of the newer things in the
# areas, played in an area that shows it (tools/content/preview_area.sh), at 1920x1080, at
# 2400x1080 with a notch and a home bar (-notch) and at 1334x750.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tools/setup.sh tools  # ImageMagick
out=docs/contact
mkdir -p "$out"
if [[ "${1:-}" == "--kinds" ]]; then
  build=${2:-build}
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # The thing, the area that shows it, and a seed whose run there starts on a background to show.
  kinds=("hopping-slime Area13 1" "walking-beetle Area14 2" "spring Area15 3" "swooping-bird Area16 5"
    "moving-platform Area17 4" "saw Area19 6")
  for size in 1920x1080 2400x1080 1334x750; do
    name=$size
    safe=
    if [[ $size == 2400x1080 ]]; then
      name=$size-notch
      safe=120,0,0,40
    fi
    files=()
    for kind in "${kinds[@]}"; do
      read -r what area seed <<<"$kind"
      dir="$work/$size-$what"
      # After the start area: the area comes into the view about 4 seconds in.
      PREVIEW_KEEP="$dir" PREVIEW_SEED=$seed PREVIEW_SAFE_AREA=$safe PREVIEW_EVERY=30 PREVIEW_FROM=210 \
        bash tools/content/preview_area.sh "$area" "$build" 390 "$size" >/dev/null
      for png in "$dir"/*.png; do
        files+=(-label "$what ($area), frame $((10#$(basename "$png" .png)))" "$png")
      done
    done
    montage "${files[@]}" -font assets/fonts/Mplus1-Bold.otf -tile 7x -geometry 480x+6+6 -pointsize 14 \
      -background '#202020' -fill '#e0e0e0' -title "the newer things, $name, every 30 frames" -quality 82 \
      "$out/kinds-$name.jpg"
    echo "$out/kinds-$name.jpg"
  done
  exit 0
fi
game=${1:-build}/src/miro-run
frames=${2:-2400}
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
