#!/usr/bin/env bash
# Runs recorded by one build verify in every other: the demo's autopilot (crafting) and a
# scripted player's run from the title, each recorded with each build given and verified with
# each of the others, so that the builds' simulations agree frame for frame.
#   tools/cross-verify.sh BUILD_DIR BUILD_DIR [BUILD_DIR...]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: tools/cross-verify.sh BUILD_DIR BUILD_DIR [BUILD_DIR...]" >&2
  exit 2
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# A player: the title's start tapped, then jumps of their own rhythm.
python3 - "$out/taps.jsonl" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write('{"frame":10,"tap":[960,400]}\n')
    for frame in range(130, 3000, 41):
        f.write('{"frame":%d,"tap":[960,540]}\n' % frame)
PY
failed=0
for build in "$@"; do
  name=$(basename "$build")
  game="$build/src/miro-run"
  "$game" --headless --data-dir "$out/data-$name" --scene ingameDemoScene --seed 4 \
    --frames 3600 --record "$out/$name-demo.mrr" >/dev/null 2>&1
  "$game" --headless --data-dir "$out/data-$name" --seed 9 --frames 3000 \
    --input "$out/taps.jsonl" --record "$out/$name-player.mrr" >/dev/null 2>&1
done
for recorded in "$@"; do
  for verifier in "$@"; do
    [ "$recorded" = "$verifier" ] && continue
    for run in demo player; do
      file="$out/$(basename "$recorded")-$run.mrr"
      if line=$("$verifier/src/miro-run" --verify "$file" 2>/dev/null); then
        echo "cross-verify: $run recorded by $recorded verifies in $verifier"
      else
        echo "cross-verify: $run recorded by $recorded does NOT verify in $verifier: $line" >&2
        failed=1
      fi
    done
  done
done
exit $failed
