#!/usr/bin/env bash
# Plays the demo autopilot over seeds 1-20 and prints the stages reached, the mean stage and
# the mean score (of a run still going at the last frame, the stage and score it has then), how
# long the runs lasted and how they ended, and what they met: every area by tier and stage,
# the enemies, gimmicks and obstacles by name (what was destroyed, what hit, what was landed on
# besides the ground), and the sounds by key.
#   tools/content/demo_figures.sh [BUILD_DIR] [--kinds]     (--kinds: the tables of what was met)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build
kinds=0
for arg in "$@"; do
  case $arg in
    --kinds) kinds=1 ;;
    *) build=$arg ;;
  esac
done
game=$build/src/miro-run
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for seed in $(seq 1 20); do
  "$game" --headless --scene ingameDemoScene --seed "$seed" --frames 20000 --events - 2>/dev/null |
    grep -E '"type":"(gameover|stage|score|area|kill|damage|zone|gimmick|sound|death|land)"' > "$out/$seed.json" &
  if (( seed % 4 == 0 )); then wait; fi
done
wait
python3 - "$out" "$kinds" <<'PY'
import collections, json, os, statistics, sys

# The tiers, from the stage tables' lists: which list each area is in.
tier = {}
stage_dir = "assets/data/Stage"
for name in sorted(os.listdir(stage_dir)):
    if name.startswith("AreaList"):
        for path in json.load(open(os.path.join(stage_dir, name)))["ListAreaPrefabs"]:
            tier[path.split("/")[-1]] = name[len("AreaList"):-len(".json")]

results, lengths, ends = [], [], []
met = collections.defaultdict(collections.Counter)
by_stage = collections.defaultdict(collections.Counter)
for seed in range(1, 21):
    stage, score, end = 1, 0, None
    for line in open(os.path.join(sys.argv[1], "%d.json" % seed)):
        e = json.loads(line)
        t = e["type"]
        if t == "gameover":
            stage, score = e["result"]["finishStageNum"], e["result"]["finishScore"]
            end = end or "?"
            lengths.append(e["frame"] / 60.0)
            break
        if t == "stage":
            stage = e["num"]
        elif t == "score":
            score = e["score"]
        elif t == "area" and e["action"] == "created":
            met["area"][e["name"]] += 1
            by_stage[stage][tier.get(e["name"], "start")] += 1
        elif t == "kill":
            met["destroyed"][e.get("name", "?")] += 1
        elif t == "damage":
            end = "hit by " + e.get("by", "?")
            met["hit by"][e.get("by", "?")] += 1
        elif t == "zone" and end is None:
            end = e["name"]
        elif t == "land" and e.get("on", "Floor") != "Floor":
            met["landed on"][e["on"]] += 1
        elif t == "gimmick":
            met["gimmick"]["%s %s" % (e.get("name", "?"), e["action"])] += 1
        elif t == "sound":
            met["sound"][e["key"] + (" " + e["clip"] if "clip" in e else "")] += 1
    results.append((stage, score))
    ends.append(end or "still going")
stages = [r[0] for r in results]
print("stages by seed:", stages)
print("mean stage %.2f, mean score %.0f" % (sum(stages) / 20, sum(r[1] for r in results) / 20))
ended = len(lengths)
print("%d of 20 runs ended; run length (seconds of play) median %.0f, longest %.0f (a run still "
      "going counts at the 20000th frame)" % (ended, statistics.median(lengths + [20000 / 60.0] * (20 - ended)),
                                      max(lengths + [0])))
print("ends:", dict(collections.Counter(ends)))
if sys.argv[2] == "1":
    for what in ("area", "destroyed", "hit by", "landed on", "gimmick", "sound"):
        print("%s: %s" % (what, ", ".join("%s %d" % kv for kv in sorted(met[what].items()))))
    print("areas made while each stage was on, by tier (all seeds; an area is made a little "
          "before it shows):")
    for s in sorted(by_stage):
        print("  stage %2d: %s" % (s, ", ".join("%s %d" % kv for kv in sorted(by_stage[s].items()))))
PY
