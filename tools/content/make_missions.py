#!/usr/bin/env python3
"""Writes the missions, the goals a player chases across runs:

  assets/data/Missions/MissionTable.json

Each mission counts one kind of the run's events (its type, as the event log names it, and a
detail: the form crafted, the kind of pickup, the jump's animation, "obstacle" for a kill) up to
its target, within one run or over all runs; a "reach" mission takes the highest number an event
gives (the stage, the score). Three are chased at a time, in this order; a finished one makes way
for the next, and the missions finished unlock the runner's colours (tools/art/make_runner_colors.py).
Run from the repository's root: python3 tools/content/make_missions.py
"""
import json
import os

# The repository to write into: this one, or MIRO_GENERATE_INTO (tools/content/regenerate.sh --check).
REPO = os.environ.get("MIRO_GENERATE_INTO") or os.path.join(os.path.dirname(__file__), "..", "..")

ACTIVE = 3

# id, text, event, detail, target, within one run, a level reached
MISSIONS = [
    ("runs3", "Play 3 runs", "runstart", "", 3, False, False),
    ("stars20", "Collect 20 stars in one run", "pickup", "star", 20, True, False),
    ("trample5", "Trample 5 slimes in one run", "trample", "", 5, True, False),
    ("stage3", "Reach stage 3", "stage", "", 3, True, True),
    ("craft1", "Craft for the first time", "craft", "", 1, False, False),
    ("blocks15", "Collect 15 toy blocks in one run", "pickup", "block", 15, True, False),
    ("double10", "Double jump 10 times in one run", "jump", "DoubleJumpStart", 10, True, False),
    ("score3000", "Score 3000 in one run", "score", "", 3000, True, True),
    ("car2", "Craft the car twice", "craft", "Car", 2, False, False),
    ("spikes3", "Break 3 spikes", "kill", "obstacle", 3, False, False),
    ("stage6", "Reach stage 6", "stage", "", 6, True, True),
    ("rocket2", "Craft the rocket twice", "craft", "Rocket", 2, False, False),
    ("train1", "Craft the train", "craft", "Train", 1, False, False),
    ("trample40", "Trample 40 slimes", "trample", "", 40, False, False),
    ("robot1", "Craft the robot", "craft", "Robot", 1, False, False),
    ("score8000", "Score 8000 in one run", "score", "", 8000, True, True),
    ("stars300", "Collect 300 stars", "pickup", "star", 300, False, False),
    ("stage10", "Reach stage 10", "stage", "", 10, True, True),
]


def main():
    table = {"type": "MissionTable", "active": ACTIVE, "missions": [
        {"id": i, "text": text, "event": event, "detail": detail, "target": target, "inOneRun": one, "reach": reach}
        for i, text, event, detail, target, one, reach in MISSIONS]}
    ids = [m[0] for m in MISSIONS]
    assert len(ids) == len(set(ids)), "mission ids repeat"
    path = os.path.join(REPO, "assets", "data", "Missions", "MissionTable.json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(table, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
