#!/usr/bin/env bash
# Writes every generated asset again, from the generators in tools/content/ and tools/art/:
# the areas, their maps and the stage tables (make_areas.py), the forms, effects, enemies and
# items (make_characters.py), the screens (make_screens.py), the backgrounds
# (make_backgrounds.py), the pictures of the newer things in the areas (make_critters.py), the
# tile atlas's SVG (make_tiles.py) and its PNG (miro-svg2png), the missions (make_missions.py),
# the runner's colours (make_runner_colors.py) and the level guide's list of object types
# (docs/levels.md, from miro-run --list-objects).
#
#   tools/content/regenerate.sh [BUILD_DIR]           rewrite them in place (assets/, tools/art/)
#   tools/content/regenerate.sh --check [BUILD_DIR]   write them into a temporary folder and fail
#                                                     on any difference from the committed files
#
# BUILD_DIR (default build/) holds miro-svg2png and miro-run. The test command runs --check, so
# a generated file edited by hand, or a generator changed without writing its files again, fails
# it: change the generator (or the game's fields, for the guide), run this script, commit both.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
build=${1:-$repo/build}
svg2png=$build/src/miro-svg2png
for tool in "$svg2png" "$build/src/miro-run"; do
  [ -x "$tool" ] || { echo "regenerate: no $tool (build the game first)" >&2; exit 2; }
done

into=$repo
if [ $check = 1 ]; then
  into=$(mktemp -d)
  trap 'rm -rf "$into"' EXIT
fi
export MIRO_GENERATE_INTO=$into
# make_screens.py reads the runner's animation that make_characters.py writes: this order.
# make_runner_colors.py reads it too.
for generator in content/make_areas.py content/make_characters.py content/make_screens.py \
  content/make_missions.py art/make_runner_colors.py art/make_backgrounds.py art/make_critters.py \
  art/make_tiles.py; do
  python3 "$repo/tools/$generator"
done
mkdir -p "$into/assets/pictures/tiles"
"$svg2png" "$into/tools/art/tiles.svg" "$into/assets/pictures/tiles/ground.png" --tiles 64 >/dev/null
# The level guide's list of object types, from the game's own field descriptions.
mkdir -p "$into/docs"
"$build/src/miro-run" --list-objects --assets "$repo/assets" > "$into/docs/object-types.md"
python3 - "$repo/docs/levels.md" "$into/docs/levels.md" "$into/docs/object-types.md" <<'PY'
import sys
guide, out, listed = sys.argv[1:]
text = open(guide, encoding="utf-8").read()
start = "<!-- object types: written by tools/content/regenerate.sh from miro-run --list-objects -->\n"
end = "<!-- end of the object types -->"
if start not in text or end not in text:
    sys.exit("regenerate: docs/levels.md has lost its object types markers")
head, rest = text.split(start, 1)
tail = rest.split(end, 1)[1]
open(out, "w", encoding="utf-8").write(head + start + "\n" + open(listed, encoding="utf-8").read() + end + tail)
PY
rm "$into/docs/object-types.md"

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
