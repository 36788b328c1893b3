#!/usr/bin/env bash
# Plays the demo autopilot over seeds 1-20 and prints the stages reached, the mean stage and
# the mean score (of a run still going at the last frame, the stage and score it has then):
#   tools/content/demo_figures.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
game=${1:-build}/src/miro-run
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for seed in $(seq 1 20); do
  "$game" --headless --scene ingameDemoScene --seed "$seed" --frames 20000 --events - 2>/dev/null |
    grep -E '"type":"(gameover|stage|score)"' > "$out/$seed.json" &
  if (( seed % 4 == 0 )); then wait; fi
done
wait
python3 - "$out" <<'PY'
import json, os, sys
def result(seed):
    stage, score = 1, 0
    for line in open(os.path.join(sys.argv[1], "%d.json" % seed)):
        e = json.loads(line)
        if e["type"] == "gameover":
            return e["result"]["finishStageNum"], e["result"]["finishScore"]
        if e["type"] == "stage":
            stage = e["num"]
        if e["type"] == "score":
            score = e["score"]
    return stage, score
results = [result(s) for s in range(1, 21)]
stages = [r[0] for r in results]
print("stages by seed:", stages)
print("mean stage %.2f, mean score %.0f" % (sum(stages) / 20, sum(r[1] for r in results) / 20))
PY
