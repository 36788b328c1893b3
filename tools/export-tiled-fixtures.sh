#!/usr/bin/env bash
# The Tiled test maps (tests/platform/content/tiled/maps/**/*.tmx), made by the Tiled editor's
# own command line, so that the fixtures are what the editor writes:
#   - each .tmx is saved again by the editor (`tiled --export-map tmx`), in place;
#   - each is exported to the .tmj beside it (`tiled --export-map json`), tilesets and templates
#     left in their own files as the editor leaves them, so the tests read both formats;
#   - the maps whose pictures the tests compare with the game's are drawn by the editor's
#     renderer, tmxrasterizer, into tests/platform/content/tiled/rendered/ (NAME.png, and for
#     animated tiles NAME-MS.png with the animations advanced by MS milliseconds).
# Needs the "tiled" package (`tools/setup.sh tools` installs it, and this script runs that first).
# Run it after changing a fixture; commit what it writes.
set -euo pipefail
bash "$(dirname "$0")/setup.sh" tools
fixtures="$(cd "$(dirname "$0")/../tests/platform/content/tiled" && pwd)"
cd "$fixtures/maps"
command -v tiled >/dev/null || { echo "export-tiled-fixtures: install the tiled package" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen

# Tiled 1.8 writes a class property's members to .tmx only when the project that defines the
# class is open, which its command line cannot do: these are kept as the editor writes them
# with the project open, and only exported.
keep_as_written=(classprop.tmx)
# The maps drawn by tmxrasterizer for the tests to compare with the game's pictures.
quiet() { "$@" 2> >(grep -v 'XDG_RUNTIME_DIR' >&2); }

find . -name '*.tmx' | sort | while read -r tmx; do
  base=$(basename "$tmx")
  if [[ ! " ${keep_as_written[*]} " =~ " $base " ]]; then
    saved="$(dirname "$tmx")/.saved-$base"
    quiet tiled --export-map tmx "$tmx" "$saved"
    mv "$saved" "$tmx"
  fi
  quiet tiled --export-map json "$tmx" "${tmx%.tmx}.tmj"
  echo "saved $tmx, exported ${tmx%.tmx}.tmj"
done

mkdir -p "$fixtures/rendered"
draw() {  # MAP OUT [tmxrasterizer options]
  local map=$1 out=$fixtures/rendered/$2
  shift 2
  quiet tmxrasterizer "$@" "$map" "$out"
  echo "drew $out"
}
# Animated tiles, advanced by so many milliseconds.
for ms in 0 50 150 400 700; do draw animated.tmx "animated-$ms.png" --advance-animations "$ms"; done
# Groups: offsets and opacities combined (the object layer's point markers left out: the game
# draws its objects' templates instead).
draw group.tmx group.png --hide-layer Things
# Template instances: tmxrasterizer 1.8.2 does not draw the tiles of template instances, so it
# draws the map as the editor detaches them (Detach Templates), which is how the editor shows it.
quiet tiled --detach-templates --export-map tmx templates.tmx .detached-templates.tmx
draw .detached-templates.tmx templates.png
rm .detached-templates.tmx
