#!/usr/bin/env bash
# Exports the Tiled test maps (tests/platform/content/tiled/maps/**/*.tmx) to the .tmj files the
# tests read, with the Tiled editor's own command line, so that the fixtures are what the editor
# writes. Tilesets are embedded, except in tsx.tmx (it keeps its .tsx reference) and template
# instances are kept in template.tmx: those two show what the game says about such maps.
# Needs the "tiled" package (`tools/setup.sh tools` installs it, and this script runs that first).
# Run it after changing a .tmx; commit both.
set -euo pipefail
bash "$(dirname "$0")/setup.sh" tools
cd "$(dirname "$0")/../tests/platform/content/tiled/maps"
command -v tiled >/dev/null || { echo "export-tiled-fixtures: install the tiled package" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
find . -name '*.tmx' | sort | while read -r tmx; do
  tmj="${tmx%.tmx}.tmj"
  flags=(--embed-tilesets --detach-templates)
  case "$(basename "$tmx")" in
    tsx.tmx) flags=() ;;
    template.tmx) flags=(--embed-tilesets) ;;
  esac
  tiled "${flags[@]}" --export-map json "$tmx" "$tmj" 2>/dev/null
  echo "exported $tmj"
done
