#!/usr/bin/env bash
# Writes every generated asset again, from the generators in tools/content/ and tools/art/:
# the areas, their maps and the stage tables (make_areas.py), the forms, effects, enemies and
# items (make_characters.py), the screens (make_screens.py), the backgrounds
# (make_backgrounds.py), the pictures of the newer things in the areas (make_critters.py), the
# tile atlas's SVG (make_tiles.py) and its PNG (miro-svg2png).
#
#   tools/content/regenerate.sh [BUILD_DIR]           rewrite them in place (assets/, tools/art/)
#   tools/content/regenerate.sh --check [BUILD_DIR]   write them into a temporary folder and fail
#                                                     on any difference from the committed files
#
# BUILD_DIR (default build/) holds miro-svg2png. The test command runs --check, so a generated
# file edited by hand, or a generator changed without writing its files again, fails it: change
# the generator, run this script, commit both.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
build=${1:-$repo/build}
svg2png=$build/src/miro-svg2png
[ -x "$svg2png" ] || { echo "regenerate: no $svg2png (build the game first)" >&2; exit 2; }

into=$repo
if [ $check = 1 ]; then
  into=$(mktemp -d)
  trap 'rm -rf "$into"' EXIT
fi
export MIRO_GENERATE_INTO=$into
# make_screens.py reads the runner's animation that make_characters.py writes: this order.
for generator in content/make_areas.py content/make_characters.py content/make_screens.py \
  art/make_backgrounds.py art/make_critters.py art/make_tiles.py; do
  python3 "$repo/tools/$generator"
done
mkdir -p "$into/assets/pictures/tiles"
"$svg2png" "$into/tools/art/tiles.svg" "$into/assets/pictures/tiles/ground.png" --tiles 64 >/dev/null

[ $check = 1 ] || exit 0
differ=()
while IFS= read -r file; do
  cmp -s "$into/$file" "$repo/$file" || differ+=("$file")
done < <(cd "$into" && find . -type f | sed 's|^\./||' | sort)
if [ ${#differ[@]} -gt 0 ]; then
  echo "regenerate: these files differ from what their generators write now:" >&2
  printf '  %s\n' "${differ[@]}" >&2
  echo "Edit the generator (not the file) and run tools/content/regenerate.sh, then commit both." >&2
  exit 1
fi
echo "regenerate: all $(cd "$into" && find . -type f | wc -l) generated files match"
