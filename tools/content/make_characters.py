#!/usr/bin/env python3
"""Writes the character's forms (animation packs, view and parameter data, collider templates),
the particle effects, the enemies, the killer and its trigger and sign, and the falling block.
The JSON it writes is ordinary authored content: edit it directly, or edit this file and run it
again (it overwrites what it writes)."""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "assets")


def write(path, data):
    path = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        json.dump(data, out, indent=1)
        out.write("\n")


# ---- the basic runner: a small fox-cat with legs, body, scarf and head ----

RUNNER_BASE = {"legB": (-0.12, -0.15), "body": (0, -0.05), "legF": (0.12, -0.15), "scarf": (0, 0.28), "head": (0.03, 0.5)}


def key(base, part, frame, dx=0, dy=0, rot=0, sx=1, sy=1):
    x, y = base[part]
    k = {"frame": frame, "position": [round(x + dx, 3), round(y + dy, 3)]}
    if rot:
        k["rotation"] = rot
    if sx != 1 or sy != 1:
        k["scale"] = [sx, sy]
    return k


def clip(name, frames, tracks, fps=12):
    return {"name": name, "fps": fps, "frames": frames,
            "tracks": [{"part": p, "keys": ks} for p, ks in tracks.items()]}


def still(base):
    return {p: [key(base, p, 0)] for p in base}


def runner_pack():
    b = RUNNER_BASE
    k = lambda *a, **kw: key(b, *a, **kw)
    setup = still(b)
    setup["head"] = [k("head", 0), k("head", 12, dy=0.04), k("head", 24)]
    setup["body"] = [k("body", 0), k("body", 12, sy=1.03), k("body", 24)]
    run = still(b)
    run["legF"] = [k("legF", 0, rot=35), k("legF", 4, rot=-35), k("legF", 8, rot=35)]
    run["legB"] = [k("legB", 0, rot=-35), k("legB", 4, rot=35), k("legB", 8, rot=-35)]
    run["body"] = [k("body", 0), k("body", 2, dy=0.04), k("body", 4), k("body", 6, dy=0.04), k("body", 8)]
    run["head"] = [k("head", 0, rot=-4), k("head", 2, dy=0.05, rot=-4), k("head", 4, rot=-4),
                   k("head", 6, dy=0.05, rot=-4), k("head", 8, rot=-4)]
    run["scarf"] = [k("scarf", 0, rot=4), k("scarf", 4, rot=-6), k("scarf", 8, rot=4)]
    jump_start = still(b)
    jump_start["body"] = [k("body", 0, sx=1.15, sy=0.85), k("body", 3, sx=0.9, sy=1.12), k("body", 6)]
    jump_start["legF"] = [k("legF", 0), k("legF", 6, rot=40)]
    jump_start["legB"] = [k("legB", 0), k("legB", 6, rot=-20)]
    jump_start["head"] = [k("head", 0, dy=-0.05), k("head", 3, dy=0.06), k("head", 6)]
    jump_loop = still(b)
    jump_loop["legF"] = [k("legF", 0, rot=40), k("legF", 4, rot=30), k("legF", 8, rot=40)]
    jump_loop["legB"] = [k("legB", 0, rot=-20), k("legB", 4, rot=-30), k("legB", 8, rot=-20)]
    jump_loop["scarf"] = [k("scarf", 0, rot=10), k("scarf", 4, rot=16), k("scarf", 8, rot=10)]
    double_start = still(b)
    for p in b:
        double_start[p] = [k(p, 0), k(p, 2, sx=0.2), k(p, 4, sx=-1), k(p, 6, sx=0.2), k(p, 8)]
    double_start["legF"] = [k("legF", 0, rot=50), k("legF", 4, sx=-1, rot=-50), k("legF", 8, rot=50)]
    jump_end = still(b)
    jump_end["body"] = [k("body", 0, dy=-0.05, sx=1.18, sy=0.82), k("body", 4)]
    jump_end["head"] = [k("head", 0, dy=-0.1), k("head", 4)]
    die = still(b)
    die["head"] = [k("head", 0), k("head", 4, dy=0.3, rot=20), k("head", 12, dx=-0.4, dy=-0.5, rot=-90)]
    die["body"] = [k("body", 0), k("body", 4, dy=0.25, rot=15), k("body", 12, dx=-0.2, dy=-0.35, rot=-90)]
    die["scarf"] = [k("scarf", 0), k("scarf", 4, dy=0.3, rot=25), k("scarf", 12, dx=-0.3, dy=-0.4, rot=-80)]
    die["legF"] = [k("legF", 0), k("legF", 4, dy=0.25, rot=60), k("legF", 12, dx=0.1, dy=-0.3, rot=-90)]
    die["legB"] = [k("legB", 0), k("legB", 4, dy=0.25, rot=-40), k("legB", 12, dy=-0.3, rot=-90)]
    parts = [
        {"name": "legB", "sprite": "character/leg.svg", "pivot": [0.5, 1], "size": [0.3, 0.45], "order": 0},
        {"name": "body", "sprite": "character/body.svg", "size": [0.75, 0.8], "order": 1},
        {"name": "legF", "sprite": "character/leg.svg", "pivot": [0.5, 1], "size": [0.3, 0.45], "order": 2},
        {"name": "scarf", "sprite": "character/scarf.svg", "size": [0.7, 0.3], "order": 3},
        {"name": "head", "sprite": "character/head.svg", "size": [0.85, 0.77], "order": 4},
    ]
    return {"parts": parts, "animations": [
        clip("Setup", 24, setup), clip("Run", 8, run, fps=14), clip("JumpStart", 6, jump_start, fps=18),
        clip("JumpLoop", 8, jump_loop), clip("DoubleJumpStart", 8, double_start, fps=20),
        clip("JumpEnd", 4, jump_end, fps=16), clip("01_Die", 12, die)]}


def vehicle_pack(body_sprite, body_size, wheels, extra=None):
    """A crafted form: a body and, for the ground forms, two spinning wheels; the same
    animation names as the runner."""
    base = {"body": (0, 0.05)}
    parts = [{"name": "body", "sprite": body_sprite, "size": body_size, "order": 1}]
    if wheels:
        for name, x in (("wheelB", -wheels[0]), ("wheelF", wheels[0])):
            base[name] = (x, -wheels[1])
            parts.append({"name": name, "sprite": "character/wheel.svg", "size": [wheels[2], wheels[2]], "order": 2})
    if extra:
        base[extra["name"]] = tuple(extra["at"])
        parts.append({"name": extra["name"], "sprite": extra["sprite"], "size": extra["size"], "order": 0})
    k = lambda *a, **kw: key(base, *a, **kw)

    def spin(frames, turns=1):
        t = still(base)
        for w in ("wheelB", "wheelF"):
            if w in base:
                t[w] = [k(w, 0), k(w, frames, rot=-360 * turns)]
        return t
    run = spin(8)
    run["body"] = [k("body", 0), k("body", 4, dy=0.03), k("body", 8)]
    if extra:
        run[extra["name"]] = [k(extra["name"], 0, sx=1.0), k(extra["name"], 4, sx=1.3), k(extra["name"], 8, sx=1.0)]
    jump_start = spin(6)
    jump_start["body"] = [k("body", 0, sx=1.1, sy=0.9), k("body", 3, rot=8), k("body", 6, rot=5)]
    jump_loop = spin(8, 2)
    jump_loop["body"] = [k("body", 0, rot=5), k("body", 4, rot=2), k("body", 8, rot=5)]
    double_start = spin(8, 2)
    double_start["body"] = [k("body", 0), k("body", 4, dy=0.1, rot=15), k("body", 8, rot=5)]
    jump_end = spin(4)
    jump_end["body"] = [k("body", 0, dy=-0.05, sx=1.12, sy=0.88), k("body", 4)]
    die = still(base)
    die["body"] = [k("body", 0), k("body", 4, dy=0.3, rot=30), k("body", 12, dy=-0.4, rot=180)]
    for w in ("wheelB", "wheelF"):
        if w in base:
            die[w] = [k(w, 0), k(w, 12, dx=(-0.6 if w == "wheelB" else 0.6), dy=-0.5, rot=-540)]
    return {"parts": parts, "animations": [
        clip("Setup", 8, spin(8)), clip("Run", 8, run, fps=16), clip("JumpStart", 6, jump_start, fps=18),
        clip("JumpLoop", 8, jump_loop), clip("DoubleJumpStart", 8, double_start, fps=20),
        clip("JumpEnd", 4, jump_end, fps=16), clip("01_Die", 12, die)]}


ROWS = [("Setup", "Setup", "None"), ("Run", "Run", "None"), ("JumpStart", "JumpStart", "JumpLoop"),
        ("JumpLoop", "JumpLoop", "None"), ("DoubleJumpStart", "DoubleJumpStart", "JumpLoop"),
        ("DoubleJumpLoop", "JumpLoop", "None"), ("DoubleJumpEnd", "JumpEnd", "Run"),
        ("JumpEnd", "JumpEnd", "Run")]

# name, type, pack, collider size, view offset, jump marker, parameters
FORMS = [
    ("MiroRun", "MiroRun", runner_pack(), [0.8, 1.2], [0, 0], [0, -0.6],
     {"jumpNum": 2, "time": 0, "stageSpeed": 10, "backStageSpeed": 100}),
    ("Car", "Car", vehicle_pack("character/car.svg", [1.6, 0.9], (0.5, 0.38, 0.42)), [1.4, 0.9], [0, -0.12], [0, -0.5],
     {"jumpNum": 1, "time": 8, "stageSpeed": 14, "backStageSpeed": 140, "scoreBonusMagnification": 1.5,
      "enemyKill": True}),
    ("Train", "Train", vehicle_pack("character/train.svg", [1.7, 1.1], (0.55, 0.5, 0.4)), [1.5, 1.1], [0, -0.05], None,
     {"jumpNum": 1, "time": 10, "stageSpeed": 12, "backStageSpeed": 120, "getToyBlockBonusMagnification": 2,
      "enemyKill": True}),
    ("Rocket", "Rocket", vehicle_pack("character/rocket.svg", [1.7, 0.9], None,
                                      {"name": "flame", "sprite": "character/flame.svg", "size": [0.8, 0.5], "at": [-1.15, 0.05]}),
     [1.4, 0.8], [0, 0], [-0.8, 0],
     {"jumpNum": 4, "time": 8, "stageSpeed": 16, "backStageSpeed": 160, "scoreBonusMagnification": 2}),
    ("Robot", "Robot", vehicle_pack("character/robot.svg", [1.1, 1.4], None), [0.9, 1.3], [0, 0.05], [0, -0.65],
     {"jumpNum": 3, "time": 9, "stageSpeed": 11, "backStageSpeed": 110, "enemyKillBonusMagnification": 2}),
]


def forms():
    for name, kind, pack, collider, offset, marker, params in FORMS:
        write("data/Player/%sAnimation.json" % name, pack)
        write("data/Player/%sParam.json" % name, dict({"type": "CraftParamData"}, **params))
        write("templates/Player/%sCollider.json" % name,
              {"name": "Collider", "layer": "Player", "components": [{"type": "BoxCollider", "size": collider}]})
        view = {"type": "CharacterViewData", "characterType": kind,
                "mainColliderPrefab": "Player/%sCollider" % name,
                "triggerColliderPrefab": "Player/GimmickTrigger",
                "viewOffset": offset,
                "animationData": [{"type": t, "name": n, "speed": 1, "nextAnimation": x} for t, n, x in ROWS],
                "paramData": "Player/%sParam" % name,
                "animationPack": "Player/%sAnimation" % name}
        if marker:
            write("templates/Player/%sJumpMarker.json" % name, {"name": "JumpMarker", "position": marker})
            view["jumpParticleRootPrefab"] = "Player/%sJumpMarker" % name
        write("data/Player/%sView.json" % name, view)
    write("templates/Player/GimmickTrigger.json", {
        "name": "GimmickTrigger", "layer": "Player",
        "components": [{"type": "BoxCollider", "size": [0.6, 0.3], "offset": [0, -0.7], "isTrigger": True},
                       {"type": "GimmickTrigger", "detectionCollider": "#BoxCollider"}]})


# ---- effects: every ParticleType ----

EFFECTS = {
    "Jump_00": {"picture": "effects/spark.svg", "burst": 10, "duration": 0.05, "lifetime": [0.25, 0.4],
                "speed": [1.5, 3], "angle": [150, 390], "gravity": [0, -2], "size": [0.35, 0.05],
                "colorStart": "#fff6d0ff", "colorEnd": "#ffd28000"},
    "Damage_00": {"picture": "effects/star.svg", "burst": 14, "duration": 0.05, "lifetime": [0.4, 0.7],
                  "speed": [3, 6], "angle": [0, 360], "spin": [-360, 360], "gravity": [0, -6], "size": [0.5, 0.1],
                  "colorStart": "#ff5050ff", "colorEnd": "#ffd04000", "blend": "add"},
    "Craft_01": {"picture": "effects/star.svg", "burst": 24, "rate": 40, "duration": 0.6, "lifetime": [0.5, 0.9],
                 "speed": [2, 5], "angle": [0, 360], "spin": [-180, 180], "gravity": [0, 1], "size": [0.45, 0.05],
                 "colorStart": "#7fe8ffff", "colorEnd": "#ff7eb600", "blend": "add"},
    "Boost_01": {"picture": "effects/spark.svg", "burst": 6, "rate": 30, "duration": 0.4, "lifetime": [0.3, 0.5],
                 "speed": [3, 5], "angle": [160, 200], "size": [0.4, 0.1], "colorStart": "#8fd3ffff",
                 "colorEnd": "#3f7fff00", "blend": "add"},
    "ExtraBoost_01": {"picture": "effects/spark.svg", "burst": 16, "rate": 60, "duration": 0.6, "lifetime": [0.3, 0.6],
                      "speed": [4, 8], "angle": [150, 210], "size": [0.55, 0.1], "colorStart": "#ffe066ff",
                      "colorEnd": "#ff6a0000", "blend": "add"},
    "Default_01": {"picture": "effects/spark.svg", "burst": 12, "duration": 0.05, "lifetime": [0.3, 0.5],
                   "speed": [1, 3], "angle": [0, 360], "size": [0.3, 0.05], "colorStart": "#ffffffff",
                   "colorEnd": "#ffffff00"},
    "Hubuki_01": {"picture": "effects/star.svg", "burst": 30, "duration": 0.05, "lifetime": [0.8, 1.4],
                  "speed": [1, 4], "angle": [40, 140], "spin": [-270, 270], "gravity": [0, -3], "size": [0.25, 0.2],
                  "colorStart": "#ff9ad5ff", "colorEnd": "#9ae6ff00"},
    "ScoreUp_00": {"picture": "effects/star.svg", "burst": 8, "duration": 0.05, "lifetime": [0.4, 0.6],
                   "speed": [1.5, 2.5], "angle": [60, 120], "size": [0.3, 0.1], "colorStart": "#ffd23fff",
                   "colorEnd": "#ffd23f00", "blend": "add"},
    "ScoreUp_01": {"picture": "effects/star.svg", "burst": 14, "duration": 0.05, "lifetime": [0.5, 0.8],
                   "speed": [2, 4], "angle": [30, 150], "spin": [-180, 180], "size": [0.4, 0.1],
                   "colorStart": "#ffe98aff", "colorEnd": "#ff9f1c00", "blend": "add"},
    "ScoreUp_01a": {"picture": "effects/spark.svg", "burst": 20, "duration": 0.05, "lifetime": [0.4, 0.7],
                    "speed": [2, 5], "angle": [0, 360], "size": [0.3, 0.05], "colorStart": "#fff3b0ff",
                    "colorEnd": "#ffd23f00", "blend": "add"},
}


def effects():
    for name, d in EFFECTS.items():
        write("data/Particle/%s.json" % name, dict({"type": "ParticleDescription"}, **d))
        write("templates/Particle/%s.json" % name,
              {"name": name, "components": [{"type": "ParticleEffect", "effect": "Particle/" + name}]})


# ---- the things in the areas ----

def stage_things():
    write("templates/Enemy/Slime.json", {"name": "Slime", "layer": "PlayerDamage", "components": [
        {"type": "BoxCollider", "size": [0.86, 0.64], "offset": [0, 0.32]},
        {"type": "TramplingObject"}, {"type": "DestroyScoreObject", "score": 100},
        {"type": "SpriteRenderer", "sprite": "enemies/slime.svg", "size": [0.9, 0.72], "pivot": [0.5, 0], "order": 5}]})
    # A single push of 400 for one step on a body of mass 1: 8 units a second, on top of the stage.
    write("templates/Enemy/Killer.json", {"name": "Killer", "layer": "PlayerDamage", "components": [
        {"type": "RigidBody", "mass": 1, "gravityScale": 0, "fixedRotation": True},
        {"type": "BoxCollider", "size": [1.0, 0.6]},
        {"type": "Killer", "rigidBody": "#RigidBody", "movePower": 400},
        {"type": "DestroyScoreObject", "score": 200},
        {"type": "SpriteRenderer", "sprite": "enemies/killer.svg", "size": [1.2, 0.8], "order": 5, "flipX": True}]})
    write("templates/Stage/KillerTrigger.json", {"name": "KillerTrigger", "layer": "Trigger", "components": [
        {"type": "BoxCollider", "size": [0.5, 14], "isTrigger": True},
        {"type": "KillerTrigger", "warningObjectPrefab": "Stage/KillerWarning", "screenXDistance": 2}]})
    write("templates/Stage/KillerWarning.json", {"name": "KillerWarning", "components": [
        {"type": "KillerWarningObject", "waitTime": 2},
        {"type": "SpriteRenderer", "sprite": "effects/warning.svg", "size": [0.9, 0.9], "pivot": [1.1, 0.5], "order": 20}]})
    # Obstacles hurt; in an enemy-kill form they turn into triggers that the character breaks.
    write("templates/Obstacle/Spikes.json", {"name": "Spikes", "layer": "PlayerDamage", "components": [
        {"type": "BoxCollider", "size": [0.9, 0.7], "offset": [0, 0.35]},
        {"type": "ObstacleObject"},
        {"type": "DestroyScoreObject", "score": 50, "ignoreEnemyCount": True},
        {"type": "SpriteRenderer", "sprite": "enemies/spikes.svg", "size": [1, 1], "pivot": [0.5, 0], "order": 5}]})
    # The game-over zones: one far below the floor, one beyond the view's left edge.
    write("templates/Stage/UnderFloorGameOverCollider.json", {"name": "UnderFloorGameOverCollider",
        "position": [0, -9], "components": [
        {"type": "BoxCollider", "size": [400, 2], "isTrigger": True},
        {"type": "UnderFloorGameOverCollider", "zoneCollider": "#BoxCollider"}]})
    write("templates/Stage/CrushingGameOverCollider.json", {"name": "CrushingGameOverCollider",
        "position": [0, 0], "components": [
        {"type": "BoxCollider", "size": [2, 30], "isTrigger": True},
        {"type": "CrushingGameOverCollider", "zoneCollider": "#BoxCollider"}]})
    write("templates/Gimmick/FallDownBlock.json", {"name": "FallDownBlock", "tag": "Floor", "components": [
        {"type": "BoxCollider", "size": [1, 1]},
        {"type": "FallDownBlock", "collider": "#BoxCollider"},
        {"type": "SpriteRenderer", "sprite": "enemies/fallblock.svg", "size": [1, 1], "order": 4}]})


# ---- pickups: stars, toy blocks (told apart by shape too), one recipe per crafted form ----

BLOCKS = {"Blue": "block_blue", "Red": "block_red", "Pink": "block_pink", "Green": "block_green"}
RECIPES = {
    "Car": [("Blue", 2), ("Red", 1)],
    "Train": [("Green", 2), ("Blue", 1)],
    "Rocket": [("Red", 2), ("Pink", 2)],
    "Robot": [("Blue", 1), ("Red", 1), ("Pink", 1), ("Green", 1)],
}


def pickup(name, component, sprite, size, extra_children=()):
    return {"name": name, "layer": "Item", "components": [
        {"type": "BoxCollider", "size": [0.7, 0.7], "isTrigger": True}, component,
        {"type": "SpriteRenderer", "sprite": sprite, "size": size, "order": 6}],
        "children": list(extra_children)}


def items():
    write("templates/Item/Star.json", pickup("Star", {"type": "ItemStar", "basicPoint": 10,
                                                      "particleType": "ScoreUp_00"}, "items/star.svg", [0.6, 0.6]))
    for color, sprite in BLOCKS.items():
        write("templates/Item/Block%s.json" % color, pickup("Block" + color, {
            "type": "ItemToyBlock", "colorType": color, "basicPoint": 30, "particleType": "Default_01"},
            "items/%s.svg" % sprite, [0.6, 0.6]))
    for form, needs in RECIPES.items():
        write("templates/Item/Recipe%s.json" % form, pickup("Recipe" + form, {
            "type": "ItemRecipe", "basicPoint": 50, "particleType": "Hubuki_01",
            "uiSprite": "character/%s.svg" % form.lower(),
            "data": {"changeType": form, "needToyBlocks": [{"color": c, "needCount": n} for c, n in needs]}},
            "items/recipe.svg", [0.8, 0.8],
            [{"name": "Form", "layer": "Item", "components": [{"type": "SpriteRenderer", "sprite": "character/%s.svg" % form.lower(),
                                              "size": [0.55, 0.4], "order": 7}]}]))
    write("templates/Manager/ItemManager.json", {"name": "ItemManager", "components": [{"type": "ItemManager"}]})


if __name__ == "__main__":
    forms()
    effects()
    stage_things()
    items()
