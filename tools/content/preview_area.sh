#!/usr/bin/env bash
# A look at one area as it is played: every stage made of that area alone (after the start area,
# or as it with PREVIEW_START=1), the demo's autopilot playing, a screenshot every 20 frames laid
# out as a contact sheet.
#   tools/content/preview_area.sh AREA [BUILD_DIR] [FRAMES] [SIZE]   writes /tmp/preview-AREA.jpg
# e.g. tools/content/preview_area.sh Area17 build 600 1920x1080. The run's events go to
# /tmp/preview-AREA.events; with PREVIEW_KEEP=DIR the screenshots are kept in DIR. PREVIEW_SEED
# (default 1) seeds the run, PREVIEW_SAFE_AREA=L,T,R,B gives it a notch, PREVIEW_EVERY (default
# 20) is the frames between screenshots and PREVIEW_FROM the first.
set -euo pipefail
cd "$(dirname "$0")/../.."
area=${1:?name an area, e.g. Area13}
game=${2:-build}/src/miro-run
frames=${3:-480}
size=${4:-1920x1080}
[[ -f "assets/templates/Area/$area.json" ]] || { echo "no area $area in assets/templates/Area" >&2; exit 2; }
bash tools/setup.sh tools >/dev/null  # ImageMagick
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keep=${PREVIEW_KEEP:-}
cp -r assets "$work/assets"
stage="$work/assets/data/Stage"
# Five times over: a stage's batch draws five areas from its list, each entry once.
printf '{"type": "AreaPrefabData", "ListAreaPrefabs": ["Area/%s", "Area/%s", "Area/%s", "Area/%s", "Area/%s"]}\n' \
  "$area" "$area" "$area" "$area" "$area" > "$stage/AreaListPreview.json"
printf '{"type": "StageData", "AreaSelectDatas": [{"RateSelect": 1, "AreaPrefabData": "Stage/AreaListPreview"}]}\n' \
  > "$stage/StageDataPreview.json"
start=AreaStart
[[ "${PREVIEW_START:-}" == 1 ]] && start=$area
printf '{"type": "GameStageSettingData", "AreaPrefabDataStart": "Area/%s", "StageDatas": ["Stage/StageDataPreview"]}\n' \
  "$start" > "$stage/GameStageSettingData.json"
shots=()
every=${PREVIEW_EVERY:-20}
extra=()
[[ -n "${PREVIEW_SAFE_AREA:-}" ]] && extra+=(--safe-area "$PREVIEW_SAFE_AREA")
for ((f = ${PREVIEW_FROM:-$every}; f <= frames; f += every)); do shots+=(--screenshot "$f:$work/$(printf %05d "$f").png"); done
"$game" --headless --assets "$work/assets" --data-dir "$work/data" --scene ingameDemoScene --seed "${PREVIEW_SEED:-1}" \
  --size "$size" "${extra[@]}" --frames "$((frames + 1))" --events "/tmp/preview-$area.events" "${shots[@]}" >/dev/null 2>&1 || true
files=()
for png in "$work"/*.png; do files+=(-label "frame $((10#$(basename "$png" .png)))" "$png"); done
montage "${files[@]}" -font assets/fonts/Mplus1-Bold.otf -tile 6x -geometry 400x+4+4 -pointsize 14 \
  -background '#202020' -fill '#e0e0e0' -title "$area, $size, every $every frames" -quality 85 "/tmp/preview-$area.jpg"
if [[ -n "$keep" ]]; then mkdir -p "$keep" && cp "$work"/*.png "$keep/"; fi
echo "/tmp/preview-$area.jpg"
