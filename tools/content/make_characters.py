#!/usr/bin/env python3
"""Writes the character's forms (animation packs, view and parameter data, collider templates),
the particle effects, the enemies (slime, hopping slime, swooping bird, walking beetle), the
killer and its trigger and sign, the falling block, the spring, the moving platform and the
obstacles (spikes, saw) with their animation packs and defeat effects.
The JSON it writes is ordinary authored content: edit it directly, or edit this file and run it
again (it overwrites what it writes)."""
import json
import math
import os
import sys

# The repository to write into: this one, or MIRO_GENERATE_INTO (tools/content/regenerate.sh --check).
REPO = os.environ.get("MIRO_GENERATE_INTO") or os.path.join(os.path.dirname(__file__), "..", "..")
ROOT = os.path.join(REPO, "assets")


def write(path, data):
    path = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        json.dump(data, out, indent=1)
        out.write("\n")


sys.dont_write_bytecode = True  # nothing left behind in tools/content or tools/art
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from character_packs import key, clip, still, runner_pack, vehicle_pack, robot_pack  # noqa: E402


ROWS = [("Setup", "Setup", "None"), ("Run", "Run", "None"), ("JumpStart", "JumpStart", "JumpLoop"),
        ("JumpLoop", "JumpLoop", "None"), ("DoubleJumpStart", "DoubleJumpStart", "JumpLoop"),
        ("DoubleJumpLoop", "JumpLoop", "None"), ("DoubleJumpEnd", "JumpEnd", "Run"),
        ("JumpEnd", "JumpEnd", "Run")]

# The killer's push, and how long its sign stands before it comes.
KILLER_PUSH = 250
KILLER_WARNING = 1.04

# name, type, pack, collider size, view offset, jump marker, parameters
FORMS = [
    ("MiroRun", "MiroRun", runner_pack(), [0.8, 1.2], [0, 0], [0, -0.6],
     {"jumpNum": 2, "time": 0, "stageSpeed": 10, "backStageSpeed": 100}),
    ("Car", "Car", vehicle_pack("character/car.svg", [1.6, 0.9], (0.5, 0.38, 0.42)), [1.4, 0.9], [0, -0.12], [0, -0.5],
     {"jumpNum": 1, "time": 8, "stageSpeed": 14, "backStageSpeed": 140, "scoreBonusMagnification": 1.5,
      "enemyKill": True, "jumpPowerMagnification": 1.27}),
    ("Train", "Train", vehicle_pack("character/train.svg", [1.7, 1.1], (0.55, 0.5, 0.4), smoke=(-0.38, 0.62)), [1.5, 1.1], [0, -0.05], None,
     {"jumpNum": 1, "time": 10, "stageSpeed": 12, "backStageSpeed": 120, "getToyBlockBonusMagnification": 2,
      "enemyKill": True, "jumpPowerMagnification": 1.27}),
    ("Rocket", "Rocket", vehicle_pack("character/rocket.svg", [1.7, 0.9], None,
                                      {"name": "flame", "sprite": "character/flame.svg", "size": [0.8, 0.5], "at": [-0.82, 0.05],
                                       "pivot": [0.95, 0.5]}),
     [1.4, 0.8], [0, 0], [-0.8, 0],
     {"jumpNum": 4, "time": 8, "stageSpeed": 16, "backStageSpeed": 160, "scoreBonusMagnification": 2,
      "jumpPowerMagnification": 0.76}),
    ("Robot", "Robot", robot_pack(), [0.9, 1.3], [0, 0.05], [0, -0.65],
     {"jumpNum": 3, "time": 9, "stageSpeed": 11, "backStageSpeed": 110, "enemyKillBonusMagnification": 2,
      "jumpPowerMagnification": 0.86}),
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


# Puffs for things destroyed: not among the effects the game asks for by name, but made by the
# defeat effects above.
PUFFS = {
    "TramplePuff": {"picture": "effects/puff.svg", "burst": 9, "duration": 0.05, "lifetime": [0.3, 0.5],
                    "speed": [1.5, 3], "angle": [0, 180], "gravity": [0, -1], "size": [0.45, 0.15],
                    "colorStart": "#ffffffee", "colorEnd": "#e8e0ff00"},
    "BreakPuff": {"picture": "effects/spark.svg", "burst": 12, "duration": 0.05, "lifetime": [0.3, 0.5],
                  "speed": [2, 4], "angle": [20, 160], "spin": [-360, 360], "gravity": [0, -8], "size": [0.3, 0.1],
                  "colorStart": "#e0e6eeff", "colorEnd": "#8a919a00"},
    # Where the character comes back into the view after a fall or a crush.
    "EdgePuff": {"picture": "effects/puff.svg", "burst": 14, "duration": 0.05, "lifetime": [0.35, 0.6],
                 "speed": [2, 4], "angle": [0, 360], "gravity": [0, -2], "size": [0.6, 0.2],
                 "colorStart": "#fff7e6ff", "colorEnd": "#ffd6a000"},
}


def effects():
    for name, d in PUFFS.items():
        write("data/Particle/%s.json" % name, dict({"type": "ParticleDescription"}, **d))
    write("templates/Effect/EdgePuff.json",
          {"name": "EdgePuff", "components": [{"type": "ParticleEffect", "effect": "Particle/EdgePuff"}]})
    for name, d in EFFECTS.items():
        write("data/Particle/%s.json" % name, dict({"type": "ParticleDescription"}, **d))
        write("templates/Particle/%s.json" % name,
              {"name": name, "components": [{"type": "ParticleEffect", "effect": "Particle/" + name}]})


# ---- the things in the areas ----
#
# Fair hits: a damage shape is smaller than its picture and lies inside its outline (about 75 %
# of the drawn width, below the tips and the dome), so that a near miss that looks like a miss is
# one; a pickup's shape is a little larger than its picture (about 130 %), so that a grab that
# looks like a grab is one.

def defeat_effect(name, sprite, size, pivot, squash, puff):
    """What is left for a moment where an enemy or obstacle was destroyed: its picture
    flattening and fading, and a puff."""
    write("templates/Effect/%s.json" % name, {"name": name, "components": [
        {"type": "SpriteRenderer", "sprite": sprite, "size": size, "pivot": pivot, "order": 5},
        {"type": "SquashAway", "squash": squash, "time": 0.35}],
        "children": [{"name": "Puff", "position": [0, 0.15], "components": [{"type": "ParticleEffect", "effect": "Particle/" + puff}]}]})


def stage_things():
    defeat_effect("SlimeSquash", "enemies/slime.svg", [0.9, 0.72], [0.5, 0], [1.6, 0.2], "TramplePuff")
    defeat_effect("KillerPop", "enemies/killer.svg", [1.2, 0.8], [0.5, 0.5], [1.3, 0.15], "TramplePuff")
    defeat_effect("SpikesBreak", "enemies/spikes.svg", [1, 1], [0.5, 0], [1.4, 0.1], "BreakPuff")
    write("templates/Enemy/Slime.json", {"name": "Slime", "layer": "PlayerDamage", "components": [
        {"type": "BoxCollider", "size": [0.66, 0.5], "offset": [0, 0.25]},
        {"type": "TramplingObject"}, {"type": "DestroyScoreObject", "score": 100},
        {"type": "DefeatEffect", "effectPrefab": "Effect/SlimeSquash"},
        {"type": "SpriteRenderer", "sprite": "enemies/slime.svg", "size": [0.9, 0.72], "pivot": [0.5, 0], "order": 5}]})
    # A single push for one physics step of 0.02 s on a body of mass 1: 5 units a second, on top
    # of the first stage's speed. The trigger stands that far beyond the view's right edge as
    # the killer comes in KILLER_WARNING seconds, so the sign comes that long before the killer
    # (at any width of the view: both are measured from its edge).
    killer_speed = KILLER_PUSH * 0.02 + FORMS[0][6]["stageSpeed"]
    trigger_distance = round(killer_speed * KILLER_WARNING, 2)
    write("templates/Enemy/Killer.json", {"name": "Killer", "layer": "PlayerDamage", "components": [
        {"type": "RigidBody", "mass": 1, "gravityScale": 0, "fixedRotation": True},
        {"type": "BoxCollider", "size": [0.85, 0.44]},
        {"type": "Killer", "rigidBody": "#RigidBody", "movePower": KILLER_PUSH},
        {"type": "DestroyScoreObject", "score": 200},
        {"type": "DefeatEffect", "effectPrefab": "Effect/KillerPop"},
        {"type": "SpriteRenderer", "sprite": "enemies/killer.svg", "size": [1.2, 0.8], "order": 5, "flipX": True}]})
    write("templates/Stage/KillerTrigger.json", {"name": "KillerTrigger", "layer": "Trigger", "components": [
        {"type": "BoxCollider", "size": [0.5, 14], "isTrigger": True},
        {"type": "KillerTrigger", "warningObjectPrefab": "Stage/KillerWarning", "screenXDistance": trigger_distance}]})
    # The sign stands clear of the right edge, where rounded corners and camera cut-outs are.
    write("templates/Stage/KillerWarning.json", {"name": "KillerWarning", "components": [
        {"type": "KillerWarningObject", "waitTime": 2},
        {"type": "SpriteRenderer", "sprite": "effects/warning.svg", "size": [0.9, 0.9], "pivot": [1.4, 0.5], "order": 20}]})
    # Obstacles hurt; in an enemy-kill form they turn into triggers that the character breaks.
    write("templates/Obstacle/Spikes.json", {"name": "Spikes", "layer": "PlayerDamage", "components": [
        {"type": "BoxCollider", "size": [0.6, 0.55], "offset": [0, 0.275]},
        {"type": "ObstacleObject"},
        {"type": "DestroyScoreObject", "score": 50, "ignoreEnemyCount": True},
        {"type": "DefeatEffect", "effectPrefab": "Effect/SpikesBreak"},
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


# ---- the newer things: a hopping slime, a swooping bird, a walking beetle, a spring, a moving
# platform and a saw (pictures by tools/art/make_critters.py, from the same part layout) ----

sys.dont_write_bytecode = True  # nothing left behind in tools/art
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "art"))
import make_critters  # noqa: E402


def critter_pack(name, clips):
    """An animation pack of one of the critters: its parts as make_critters lays them out, and
    clips given as {clip: (frames, fps, {part: [(frame, dict of dx, dy, rot, sx, sy)]})}."""
    layout = make_critters.PARTS[name]
    base = {part: tuple(place) for part, (size, pivot, place, order) in layout.items()}
    parts = [{"name": part, "sprite": "enemies/%s_%s.svg" % (name, part), "pivot": pivot, "size": size,
              "order": order} for part, (size, pivot, place, order) in sorted(layout.items(), key=lambda kv: kv[1][3])]
    animations = []
    for clip_name, (frames, fps, tracks) in clips.items():
        keyed = still(base)
        for part, keys in tracks.items():
            keyed[part] = [key(base, part, f, **k) for f, k in keys]
        animations.append(clip(clip_name, frames, keyed, fps=fps))
    return {"parts": parts, "animations": animations}


def critter_packs():
    write("data/Enemy/HopperAnimation.json", critter_pack("hopper", {
        # At rest it breathes; a hop starts crouched, stretches up, tucks its feet, and lands squashed.
        "Idle": (16, 10, {"body": [(0, {}), (8, {"sx": 1.05, "sy": 0.93}), (16, {})]}),
        "Hop": (12, 16, {
            "body": [(0, {"sx": 1.18, "sy": 0.8}), (2, {"sx": 0.86, "sy": 1.2}), (6, {"sx": 0.95, "sy": 1.06}),
                     (10, {"sx": 1.0, "sy": 1.0}), (12, {"sx": 1.16, "sy": 0.84})],
            "feet": [(0, {}), (2, {"dy": -0.04, "sy": 1.1}), (6, {"dy": 0.08, "sx": 0.85}), (10, {"dy": 0.02}),
                     (12, {})]}),
    }))
    write("data/Enemy/SwooperAnimation.json", critter_pack("bird", {
        # Flapping, the body bobbing with each beat; diving, the wings swept back and the nose down.
        "Fly": (8, 14, {
            "wingF": [(0, {"rot": 30}), (4, {"rot": -35, "sy": 0.9}), (8, {"rot": 30})],
            "wingB": [(0, {"rot": 20}), (4, {"rot": -40, "sy": 0.9}), (8, {"rot": 20})],
            "body": [(0, {"dy": 0.02}), (4, {"dy": -0.02}), (8, {"dy": 0.02})],
            "tail": [(0, {"rot": 6}), (4, {"rot": -6}), (8, {"rot": 6})]}),
        "Dive": (6, 10, {
            "body": [(0, {"rot": 14}), (6, {"rot": 18})],
            "wingF": [(0, {"rot": -55, "dx": 0.06, "dy": 0.06, "sy": 0.8}), (6, {"rot": -60, "dx": 0.06, "dy": 0.07, "sy": 0.8})],
            "wingB": [(0, {"rot": -60, "dx": 0.06, "dy": 0.1, "sy": 0.8}), (6, {"rot": -65, "dx": 0.06, "dy": 0.1, "sy": 0.8})],
            "tail": [(0, {"rot": 18, "dy": 0.06}), (6, {"rot": 20, "dy": 0.07})]}),
    }))
    write("data/Enemy/WalkerAnimation.json", critter_pack("beetle", {
        # Six legs, three seen, stepping in turn; the shell rocks a little at each step.
        "Walk": (8, 14, {
            "legF": [(0, {"rot": 25}), (4, {"rot": -25, "dy": 0.02}), (8, {"rot": 25})],
            "legM": [(0, {"rot": -25, "dy": 0.02}), (4, {"rot": 25}), (8, {"rot": -25, "dy": 0.02})],
            "legB": [(0, {"rot": 25}), (4, {"rot": -25, "dy": 0.02}), (8, {"rot": 25})],
            "shell": [(0, {"rot": 2}), (2, {"dy": 0.02}), (4, {"rot": -2}), (6, {"dy": 0.02}), (8, {"rot": 2})],
            "head": [(0, {}), (2, {"dy": 0.025, "rot": -4}), (4, {}), (6, {"dy": 0.025, "rot": -4}), (8, {})]}),
    }))
    # The pad goes down under the landing, springs up past its rest and settles; the coil follows.
    pad = [0, -0.3, 0.22, -0.1, 0.05, 0]
    coil_height = make_critters.PARTS["spring"]["coil"][0][1]
    write("data/Gimmick/SpringAnimation.json", critter_pack("spring", {
        "Idle": (1, 10, {}),
        "Boing": (10, 24, {
            "pad": [(2 * i, {"dy": d}) for i, d in enumerate(pad)],
            "coil": [(2 * i, {"sy": round((coil_height + d) / coil_height, 3)}) for i, d in enumerate(pad)]}),
    }))
    write("data/Obstacle/SawAnimation.json", critter_pack("saw", {
        "Spin": (12, 30, {"blade": [(0, {}), (12, {"rot": -360})]}),
    }))


def animated(name, components, layer, pack, order=5, tag=None, children=()):
    """A template whose picture is an animation pack on its View child."""
    t = {"name": name, "layer": layer, "components": components, "children": [
        {"name": "View", "components": [{"type": "AnimationRoot", "pack": pack, "order": order},
                                        {"type": "SpriteAnimationInitializer", "root": "View#AnimationRoot"}]}]
         + list(children)}
    if tag:
        t["tag"] = tag
    return t


def critter_size(name):
    left, bottom, right, top = make_critters.whole_box(name)
    return [round(right - left, 3), round(top - bottom, 3)], [round(-left / (right - left), 3), round(-bottom / (top - bottom), 3)]


def critters():
    critter_packs()
    for effect, picture, squash, puff in (("HopperSquash", "hopper", [1.6, 0.2], "TramplePuff"),
                                          ("SwooperPop", "bird", [1.4, 0.15], "TramplePuff"),
                                          ("WalkerSquash", "beetle", [1.5, 0.2], "TramplePuff"),
                                          ("SawBreak", "saw", [1.3, 0.1], "BreakPuff")):
        size, pivot = critter_size(picture)
        defeat_effect(effect, "enemies/%s.svg" % picture, size, pivot, squash, puff)
    kinematic = {"type": "RigidBody", "bodyType": "Kinematic", "fixedRotation": True}
    # Damage shapes about three quarters of what is drawn, below the eye bumps, the beak's tip
    # and the shell's top, so a near miss that looks like one is one.
    write("templates/Enemy/Hopper.json", animated("Hopper", [
        kinematic, {"type": "BoxCollider", "size": [0.66, 0.52], "offset": [0, 0.32]},
        {"type": "TramplingObject"}, {"type": "DestroyScoreObject", "score": 150},
        {"type": "DefeatEffect", "effectPrefab": "Effect/HopperSquash"},
        {"type": "Hopper", "rigidBody": "#RigidBody", "root": "View#AnimationRoot",
         "hopHeight": 1.7, "hopTime": 0.62, "restTime": 0.7}], "PlayerDamage", "Enemy/HopperAnimation"))
    write("templates/Enemy/Swooper.json", animated("Swooper", [
        kinematic, {"type": "BoxCollider", "size": [0.64, 0.46], "offset": [0, -0.02]},
        {"type": "TramplingObject"}, {"type": "DestroyScoreObject", "score": 200},
        {"type": "DefeatEffect", "effectPrefab": "Effect/SwooperPop"},
        {"type": "Swooper", "rigidBody": "#RigidBody", "root": "View#AnimationRoot",
         "triggerDistance": 8.5, "swoopDepth": 2.6, "swoopTime": 1.1, "swoopDistance": 3.5}],
        "PlayerDamage", "Enemy/SwooperAnimation"))
    write("templates/Enemy/Walker.json", animated("Walker", [
        kinematic, {"type": "BoxCollider", "size": [0.7, 0.46], "offset": [0, 0.3]},
        {"type": "TramplingObject"}, {"type": "DestroyScoreObject", "score": 120},
        {"type": "DefeatEffect", "effectPrefab": "Effect/WalkerSquash"},
        {"type": "Walker", "rigidBody": "#RigidBody", "root": "View#AnimationRoot", "speed": 1.4}],
        "PlayerDamage", "Enemy/WalkerAnimation"))
    # The spring is ground: the landing refills the jumps, then it throws (a push of 950 for one
    # step: 19 units a second, about six units up, twice a jump). It is a cell high, its pad level
    # with the ground round the dip it stands in.
    write("templates/Gimmick/Spring.json", animated("Spring", [
        {"type": "BoxCollider", "size": [0.9, 1], "offset": [0, 0.5]},
        {"type": "Spring", "pushPower": 950, "jumpsAfter": 1, "root": "View#AnimationRoot"}],
        "Default", "Gimmick/SpringAnimation", order=4, tag="Floor"))
    # The moving platform's origin is its plank's top middle; the cloud hangs under it.
    write("templates/Gimmick/MovingPlatform.json", {"name": "MovingPlatform", "tag": "Floor", "components": [
        kinematic, {"type": "BoxCollider", "size": [3, 0.34], "offset": [0, -0.17]},
        {"type": "PathMover", "rigidBody": "#RigidBody", "travelX": 0, "travelY": 2.5, "period": 4},
        {"type": "SpriteRenderer", "sprite": "enemies/platform.svg", "size": [3, 0.72], "pivot": [0.5, 1], "order": 4}]})
    # A saw hurts like spikes and breaks like them under a crafted form that destroys.
    write("templates/Obstacle/Saw.json", animated("Saw", [
        kinematic, {"type": "BoxCollider", "size": [0.84, 0.84]},
        {"type": "ObstacleObject"},
        {"type": "DestroyScoreObject", "score": 80, "ignoreEnemyCount": True},
        {"type": "DefeatEffect", "effectPrefab": "Effect/SawBreak"},
        {"type": "PathMover", "rigidBody": "#RigidBody", "travelX": 0, "travelY": 2.2, "period": 3}],
        "PlayerDamage", "Obstacle/SawAnimation"))


# ---- pickups: stars, toy blocks (told apart by shape too), one recipe per crafted form ----

BLOCKS = {"Blue": "block_blue", "Red": "block_red", "Pink": "block_pink", "Green": "block_green"}
RECIPES = {
    "Car": [("Blue", 2), ("Red", 1)],
    "Train": [("Green", 2), ("Blue", 1)],
    "Rocket": [("Red", 2), ("Pink", 2)],
    "Robot": [("Blue", 1), ("Red", 1), ("Pink", 1), ("Green", 1)],
}


def pickup(name, component, sprite, size, extra_children=()):
    grab = [round(size[0] * 1.3, 2), round(size[1] * 1.3, 2)]
    return {"name": name, "layer": "Item", "components": [
        {"type": "BoxCollider", "size": grab, "isTrigger": True}, component,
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
    critters()
    items()
