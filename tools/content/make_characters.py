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


# ---- the basic runner: a small fox-cat seen from the side, running to the right ----

def key(base, part, frame, dx=0, dy=0, rot=0, sx=1, sy=1, visible=None):
    x, y = base[part]
    k = {"frame": frame, "position": [round(x + dx, 3), round(y + dy, 3)]}
    if rot:
        k["rotation"] = round(rot, 2)
    if sx != 1 or sy != 1:
        k["scale"] = [round(sx, 3), round(sy, 3)]
    if visible is not None:
        k["visible"] = visible
    return k


def clip(name, frames, tracks, fps=12):
    return {"name": name, "fps": fps, "frames": frames,
            "tracks": [{"part": p, "keys": ks} for p, ks in tracks.items()]}


def still(base, hidden=()):
    return {p: [key(base, p, 0, visible=False if p in hidden else None)] for p in base}


def flip_keys(base, part, frames, turn=-360, extra=None):
    """Keys of one part through a whole-body forward flip about the body's middle."""
    x, y = base[part]
    keys = []
    for f in range(frames + 1):
        a = math.radians(turn * f / frames)
        ox, oy = x * math.cos(a) - y * math.sin(a), x * math.sin(a) + y * math.cos(a)
        k = {"frame": f, "position": [round(ox, 3), round(oy, 3)], "rotation": round(turn * f / frames + (extra or 0), 2)}
        keys.append(k)
    return keys


RUNNER_BASE = {"tail": (-0.28, -0.08), "legB": (-0.05, -0.2), "armB": (-0.02, 0.1), "body": (0, -0.04),
               "legF": (0.07, -0.2), "scarf": (-0.06, 0.22), "head": (0.1, 0.46), "headHurt": (0.1, 0.46),
               "armF": (0.04, 0.1)}


def runner_pack():
    b = RUNNER_BASE
    k = lambda *a, **kw: key(b, *a, **kw)
    calm = ("headHurt",)
    setup = still(b, calm)
    setup["head"] = [k("head", 0), k("head", 12, dy=0.03), k("head", 24)]
    setup["body"] = [k("body", 0), k("body", 12, sy=1.03), k("body", 24)]
    setup["tail"] = [k("tail", 0, rot=-6), k("tail", 12, rot=8), k("tail", 24, rot=-6)]
    # The run: legs and arms swing against each other, the passing leg bends, the body bobs
    # twice a stride and leans into the run.
    run = still(b, calm)
    run["legF"] = [k("legF", 0, rot=42), k("legF", 2, rot=10, sy=0.8), k("legF", 4, rot=-38), k("legF", 6, rot=0, sy=0.75, dy=0.04), k("legF", 8, rot=42)]
    run["legB"] = [k("legB", 0, rot=-38), k("legB", 2, rot=0, sy=0.75, dy=0.04), k("legB", 4, rot=42), k("legB", 6, rot=10, sy=0.8), k("legB", 8, rot=-38)]
    run["armF"] = [k("armF", 0, rot=-40), k("armF", 4, rot=45), k("armF", 8, rot=-40)]
    run["armB"] = [k("armB", 0, rot=45), k("armB", 4, rot=-40), k("armB", 8, rot=45)]
    run["body"] = [k("body", 0, rot=-6), k("body", 2, dy=0.05, rot=-6), k("body", 4, rot=-6), k("body", 6, dy=0.05, rot=-6), k("body", 8, rot=-6)]
    run["head"] = [k("head", 0, dx=0.02, rot=-4), k("head", 2, dx=0.02, dy=0.06, rot=-2), k("head", 4, dx=0.02, rot=-4),
                   k("head", 6, dx=0.02, dy=0.06, rot=-2), k("head", 8, dx=0.02, rot=-4)]
    run["tail"] = [k("tail", 0, rot=10), k("tail", 2, dy=0.04, rot=-4), k("tail", 4, rot=10), k("tail", 6, dy=0.04, rot=-4), k("tail", 8, rot=10)]
    run["scarf"] = [k("scarf", 0, rot=6), k("scarf", 2, dy=0.04, rot=-4, sx=1.05), k("scarf", 4, rot=6), k("scarf", 6, dy=0.04, rot=-4, sx=1.05), k("scarf", 8, rot=6)]
    # A tap: a quick crouch, the push off, and the rising pose (knees up, arms up), held to the top.
    rise = still(b, calm)
    rise["body"] = [k("body", 0, dy=-0.06, sx=1.16, sy=0.82), k("body", 2, sx=0.9, sy=1.12, dy=0.03), k("body", 5, sx=0.96, sy=1.05), k("body", 9, rot=-4)]
    rise["head"] = [k("head", 0, dy=-0.12), k("head", 2, dy=0.07), k("head", 5, dy=0.03, rot=6), k("head", 9, rot=8)]
    rise["legF"] = [k("legF", 0, rot=20, sy=0.75), k("legF", 2, rot=-10, sy=1.05), k("legF", 5, rot=60, sy=0.72, dy=0.06), k("legF", 9, rot=65, sy=0.7, dy=0.08)]
    rise["legB"] = [k("legB", 0, rot=-20, sy=0.75), k("legB", 2, rot=-30, sy=1.05), k("legB", 5, rot=25, sy=0.75, dy=0.05), k("legB", 9, rot=30, sy=0.72, dy=0.06)]
    rise["armF"] = [k("armF", 0, rot=-30), k("armF", 3, rot=150), k("armF", 9, rot=160)]
    rise["armB"] = [k("armB", 0, rot=-20), k("armB", 3, rot=130), k("armB", 9, rot=140)]
    rise["tail"] = [k("tail", 0, rot=10), k("tail", 4, rot=-28), k("tail", 9, rot=-32)]
    rise["scarf"] = [k("scarf", 0), k("scarf", 4, rot=-18), k("scarf", 9, rot=-22)]
    # Coming down: legs reach for the ground, arms out, tail and scarf streaming up, looking down.
    fall = still(b, calm)
    fall["body"] = [k("body", 0, rot=4), k("body", 4, rot=6, dy=0.01), k("body", 8, rot=4)]
    fall["head"] = [k("head", 0, rot=-10, dy=-0.02), k("head", 4, rot=-12, dy=-0.02), k("head", 8, rot=-10, dy=-0.02)]
    fall["legF"] = [k("legF", 0, rot=22, sy=1.02), k("legF", 4, rot=18), k("legF", 8, rot=22, sy=1.02)]
    fall["legB"] = [k("legB", 0, rot=-18), k("legB", 4, rot=-22, sy=1.02), k("legB", 8, rot=-18)]
    fall["armF"] = [k("armF", 0, rot=100), k("armF", 4, rot=80), k("armF", 8, rot=100)]
    fall["armB"] = [k("armB", 0, rot=75), k("armB", 4, rot=95), k("armB", 8, rot=75)]
    fall["tail"] = [k("tail", 0, rot=30), k("tail", 4, rot=38), k("tail", 8, rot=30)]
    fall["scarf"] = [k("scarf", 0, rot=20), k("scarf", 4, rot=26, sx=1.05), k("scarf", 8, rot=20)]
    # The second jump: a forward roll, tucked, back into the rising pose.
    double_start = {p: flip_keys(b, p, 12) for p in b}
    double_start["headHurt"] = [k("headHurt", 0, visible=False)]
    for part, rot, sy in (("legF", 60, 0.7), ("legB", 40, 0.72), ("armF", 120, 1), ("armB", 110, 1)):
        for key_ in double_start[part]:
            key_["rotation"] = round(key_["rotation"] + rot, 2)
            key_["scale"] = [1, sy]
    # Landing: a squash that springs back.
    land = still(b, calm)
    land["body"] = [k("body", 0, dy=-0.08, sx=1.22, sy=0.78), k("body", 2, dy=0.02, sx=0.94, sy=1.06), k("body", 4)]
    land["head"] = [k("head", 0, dy=-0.16), k("head", 2, dy=0.03), k("head", 4)]
    land["legF"] = [k("legF", 0, rot=28, sy=0.7), k("legF", 4, rot=10)]
    land["legB"] = [k("legB", 0, rot=-24, sy=0.7), k("legB", 4, rot=-10)]
    land["armF"] = [k("armF", 0, rot=60), k("armF", 4, rot=0)]
    land["armB"] = [k("armB", 0, rot=50), k("armB", 4, rot=0)]
    land["tail"] = [k("tail", 0, rot=-20), k("tail", 4)]
    # Hit: the hurt face, thrown up and back, then falling out of the picture.
    die = still(b)
    die["head"] = [k("head", 0, visible=False)]
    die["headHurt"] = [k("headHurt", 0, visible=True), k("headHurt", 4, dy=0.35, rot=25), k("headHurt", 14, dx=-0.45, dy=-0.6, rot=-80)]
    die["body"] = [k("body", 0), k("body", 4, dy=0.3, rot=20), k("body", 14, dx=-0.2, dy=-0.5, rot=-90)]
    die["scarf"] = [k("scarf", 0), k("scarf", 4, dy=0.35, rot=35), k("scarf", 14, dx=-0.3, dy=-0.5, rot=-70)]
    die["legF"] = [k("legF", 0), k("legF", 4, dy=0.3, rot=70), k("legF", 14, dx=0.1, dy=-0.45, rot=-80)]
    die["legB"] = [k("legB", 0), k("legB", 4, dy=0.3, rot=-50), k("legB", 14, dy=-0.45, rot=-100)]
    die["armF"] = [k("armF", 0), k("armF", 4, dy=0.3, rot=160), k("armF", 14, dy=-0.4, rot=60)]
    die["armB"] = [k("armB", 0), k("armB", 4, dy=0.3, rot=140), k("armB", 14, dy=-0.4, rot=40)]
    die["tail"] = [k("tail", 0), k("tail", 4, dy=0.3, rot=-40), k("tail", 14, dx=-0.2, dy=-0.5, rot=-90)]
    parts = [
        {"name": "tail", "sprite": "character/tail.svg", "pivot": [0.92, 0.42], "size": [0.48, 0.32], "order": 0},
        {"name": "legB", "sprite": "character/leg_back.svg", "pivot": [0.4, 0.97], "size": [0.27, 0.4], "order": 1},
        {"name": "armB", "sprite": "character/arm_back.svg", "pivot": [0.5, 0.94], "size": [0.15, 0.26], "order": 2},
        {"name": "body", "sprite": "character/body_side.svg", "size": [0.62, 0.62], "order": 3},
        {"name": "legF", "sprite": "character/leg_side.svg", "pivot": [0.4, 0.97], "size": [0.27, 0.4], "order": 4},
        {"name": "scarf", "sprite": "character/scarf_side.svg", "pivot": [0.8, 0.5], "size": [0.62, 0.27], "order": 5},
        {"name": "head", "sprite": "character/head_side.svg", "size": [0.8, 0.71], "order": 6},
        {"name": "headHurt", "sprite": "character/head_hurt.svg", "size": [0.8, 0.71], "order": 7},
        {"name": "armF", "sprite": "character/arm_side.svg", "pivot": [0.5, 0.94], "size": [0.15, 0.26], "order": 8},
    ]
    return {"parts": parts, "animations": [
        clip("Setup", 24, setup), clip("Run", 8, run, fps=15), clip("JumpStart", 9, rise, fps=18),
        clip("JumpLoop", 8, fall), clip("DoubleJumpStart", 12, double_start, fps=26),
        clip("JumpEnd", 4, land, fps=16), clip("01_Die", 14, die, fps=14)]}


def vehicle_pack(body_sprite, body_size, wheels, extra=None, smoke=None):
    """A rolling or flying form: a body, for the ground forms two spinning wheels, and an
    optional flame or smoke puff; the same animation names as the runner. Rising, the nose
    comes up and the wheels hang; falling, the nose dips and the wheels tuck up."""
    base = {"body": (0, 0.05)}
    parts = [{"name": "body", "sprite": body_sprite, "size": body_size, "order": 1}]
    if wheels:
        for name, x in (("wheelB", -wheels[0]), ("wheelF", wheels[0])):
            base[name] = (x, -wheels[1])
            parts.append({"name": name, "sprite": "character/wheel.svg", "size": [wheels[2], wheels[2]], "order": 2})
    if extra:
        base[extra["name"]] = tuple(extra["at"])
        parts.append({"name": extra["name"], "sprite": extra["sprite"], "size": extra["size"], "order": 0,
                      "pivot": extra.get("pivot", [0.5, 0.5])})
    if smoke:
        base["smoke"] = tuple(smoke)
        parts.append({"name": "smoke", "sprite": "character/smoke.svg", "size": [0.42, 0.32], "order": 3})
    k = lambda *a, **kw: key(base, *a, **kw)

    def tilt(t, rot, dy=0):
        """The body and everything on it turned by rot degrees about the body's middle."""
        a = math.radians(rot)
        bx, by = base["body"]
        t["body"] = [dict(kk, rotation=round(kk.get("rotation", 0) + rot, 2)) for kk in t["body"]]
        for part in base:
            if part == "body" or part.startswith("wheel"):
                continue
            x, y = base[part][0] - bx, base[part][1] - by
            t[part] = [dict(kk, position=[round(bx + x * math.cos(a) - y * math.sin(a), 3),
                                          round(by + x * math.sin(a) + y * math.cos(a) + dy, 3)],
                            rotation=round(kk.get("rotation", 0) + rot, 2)) for kk in t[part]]

    def spin(frames, turns=1, hang=0.0):
        t = still(base)
        for w in ("wheelB", "wheelF"):
            if w in base:
                t[w] = [k(w, 0, dy=-hang), k(w, frames, dy=-hang, rot=-360 * turns)]
        return t
    run = spin(8)
    run["body"] = [k("body", 0), k("body", 2, dy=0.035, rot=1), k("body", 4), k("body", 6, dy=0.035, rot=-1), k("body", 8)]
    if extra:
        run[extra["name"]] = [k(extra["name"], 0, sx=1.0), k(extra["name"], 2, sx=1.25, sy=0.9), k(extra["name"], 4, sx=0.95),
                              k(extra["name"], 6, sx=1.3, sy=1.1), k(extra["name"], 8, sx=1.0)]
    if smoke:
        run["smoke"] = [k("smoke", 0, sx=0.5, sy=0.5), k("smoke", 4, dx=-0.12, dy=0.12, sx=1.1, sy=1.0), k("smoke", 8, dx=-0.3, dy=0.2, sx=0.3, sy=0.3)]
    rise = spin(9, 2, hang=0.06)
    rise["body"] = [k("body", 0, sx=1.1, sy=0.9, dy=-0.04), k("body", 3, sx=0.96, sy=1.05), k("body", 9)]
    if extra:
        rise[extra["name"]] = [k(extra["name"], 0, sx=1.7, sy=1.2), k(extra["name"], 4, sx=1.5, sy=1.1), k(extra["name"], 9, sx=1.6, sy=1.2)]
    if smoke:
        rise["smoke"] = [k("smoke", 0, sx=0.6, sy=0.6), k("smoke", 9, dx=-0.35, dy=-0.1, sx=1.2, sy=1.1)]
    tilt(rise, 12)
    fall = spin(8, 1, hang=-0.03)
    fall["body"] = [k("body", 0), k("body", 4, dy=0.015), k("body", 8)]
    if extra:
        fall[extra["name"]] = [k(extra["name"], 0, sx=0.6, sy=0.8), k(extra["name"], 4, sx=0.8, sy=0.9), k(extra["name"], 8, sx=0.6, sy=0.8)]
    if smoke:
        fall["smoke"] = [k("smoke", 0, dy=0.15, sx=0.8, sy=0.8), k("smoke", 8, dy=0.35, sx=0.4, sy=0.4)]
    tilt(fall, -9)
    double_start = spin(12, 3, hang=0.06)
    double_start["body"] = [k("body", 0), k("body", 12)]
    for part in base:
        if not part.startswith("wheel"):
            double_start[part] = flip_keys(base, part, 12, turn=-360)
    if wheels:
        for w in ("wheelB", "wheelF"):
            double_start[w] = flip_keys(base, w, 12, turn=-360 * 3)
    land = spin(4)
    land["body"] = [k("body", 0, dy=-0.07, sx=1.14, sy=0.84), k("body", 2, dy=0.02, sx=0.97, sy=1.04), k("body", 4)]
    die = still(base)
    die["body"] = [k("body", 0), k("body", 4, dy=0.3, rot=30), k("body", 12, dy=-0.4, rot=180)]
    for w in ("wheelB", "wheelF"):
        if w in base:
            die[w] = [k(w, 0), k(w, 12, dx=(-0.6 if w == "wheelB" else 0.6), dy=-0.5, rot=-540)]
    if smoke:
        die["smoke"] = [k("smoke", 0, visible=False)]
    return {"parts": parts, "animations": [
        clip("Setup", 8, spin(8)), clip("Run", 8, run, fps=16), clip("JumpStart", 9, rise, fps=18),
        clip("JumpLoop", 8, fall), clip("DoubleJumpStart", 12, double_start, fps=26),
        clip("JumpEnd", 4, land, fps=16), clip("01_Die", 12, die)]}


ROBOT_BASE = {"legB": (-0.1, -0.2), "armB": (-0.06, 0.12), "body": (0, -0.02), "legF": (0.12, -0.2),
              "head": (0.04, 0.43), "armF": (0.1, 0.12)}


def robot_pack():
    """The robot: a side-walking machine with stiff legs and swinging arms."""
    b = ROBOT_BASE
    k = lambda *a, **kw: key(b, *a, **kw)
    setup = still(b)
    setup["head"] = [k("head", 0), k("head", 4, dy=0.02), k("head", 8)]
    run = still(b)
    run["legF"] = [k("legF", 0, rot=32), k("legF", 2, sy=0.85), k("legF", 4, rot=-28), k("legF", 6, sy=0.85, dy=0.04), k("legF", 8, rot=32)]
    run["legB"] = [k("legB", 0, rot=-28), k("legB", 2, sy=0.85, dy=0.04), k("legB", 4, rot=32), k("legB", 6, sy=0.85), k("legB", 8, rot=-28)]
    run["armF"] = [k("armF", 0, rot=-35), k("armF", 4, rot=35), k("armF", 8, rot=-35)]
    run["armB"] = [k("armB", 0, rot=35), k("armB", 4, rot=-35), k("armB", 8, rot=35)]
    run["body"] = [k("body", 0), k("body", 2, dy=0.05), k("body", 4), k("body", 6, dy=0.05), k("body", 8)]
    run["head"] = [k("head", 0), k("head", 2, dy=0.07, rot=-3), k("head", 4), k("head", 6, dy=0.07, rot=3), k("head", 8)]
    rise = still(b)
    rise["body"] = [k("body", 0, dy=-0.05, sx=1.12, sy=0.86), k("body", 3, sx=0.95, sy=1.06), k("body", 9)]
    rise["head"] = [k("head", 0, dy=-0.1), k("head", 3, dy=0.06), k("head", 9, dy=0.04, rot=8)]
    rise["legF"] = [k("legF", 0, sy=0.8), k("legF", 4, rot=30, sy=0.7, dy=0.08), k("legF", 9, rot=35, sy=0.7, dy=0.08)]
    rise["legB"] = [k("legB", 0, sy=0.8), k("legB", 4, rot=20, sy=0.7, dy=0.08), k("legB", 9, rot=25, sy=0.7, dy=0.08)]
    rise["armF"] = [k("armF", 0), k("armF", 3, rot=170), k("armF", 9, rot=175)]
    rise["armB"] = [k("armB", 0), k("armB", 3, rot=150), k("armB", 9, rot=160)]
    fall = still(b)
    fall["legF"] = [k("legF", 0, rot=15, sy=1.05), k("legF", 4, rot=10), k("legF", 8, rot=15, sy=1.05)]
    fall["legB"] = [k("legB", 0, rot=-15), k("legB", 4, rot=-20, sy=1.05), k("legB", 8, rot=-15)]
    fall["armF"] = [k("armF", 0, rot=95), k("armF", 4, rot=75), k("armF", 8, rot=95)]
    fall["armB"] = [k("armB", 0, rot=70), k("armB", 4, rot=90), k("armB", 8, rot=70)]
    fall["head"] = [k("head", 0, rot=-8), k("head", 8, rot=-8)]
    double_start = {p: flip_keys(b, p, 12) for p in b}
    land = still(b)
    land["body"] = [k("body", 0, dy=-0.08, sx=1.18, sy=0.8), k("body", 2, dy=0.02, sx=0.96, sy=1.05), k("body", 4)]
    land["head"] = [k("head", 0, dy=-0.14), k("head", 2, dy=0.03), k("head", 4)]
    land["legF"] = [k("legF", 0, rot=20, sy=0.75), k("legF", 4)]
    land["legB"] = [k("legB", 0, rot=-20, sy=0.75), k("legB", 4)]
    die = still(b)
    die["head"] = [k("head", 0), k("head", 4, dy=0.4, rot=30), k("head", 12, dx=-0.5, dy=-0.6, rot=200)]
    die["body"] = [k("body", 0), k("body", 4, dy=0.25, rot=20), k("body", 12, dy=-0.45, rot=90)]
    for part, dx in (("legF", 0.4), ("legB", -0.3), ("armF", 0.5), ("armB", -0.4)):
        die[part] = [k(part, 0), k(part, 4, dy=0.3, rot=90), k(part, 12, dx=dx, dy=-0.55, rot=300)]
    parts = [
        {"name": "legB", "sprite": "character/robot_leg_back.svg", "pivot": [0.5, 0.97], "size": [0.3, 0.5], "order": 0},
        {"name": "armB", "sprite": "character/robot_arm_back.svg", "pivot": [0.5, 0.95], "size": [0.2, 0.38], "order": 1},
        {"name": "body", "sprite": "character/robot_body.svg", "size": [0.72, 0.64], "order": 2},
        {"name": "legF", "sprite": "character/robot_leg.svg", "pivot": [0.5, 0.97], "size": [0.3, 0.5], "order": 3},
        {"name": "head", "sprite": "character/robot_head.svg", "size": [0.74, 0.64], "order": 4},
        {"name": "armF", "sprite": "character/robot_arm.svg", "pivot": [0.5, 0.95], "size": [0.2, 0.38], "order": 5},
    ]
    return {"parts": parts, "animations": [
        clip("Setup", 8, setup), clip("Run", 8, run, fps=14), clip("JumpStart", 9, rise, fps=18),
        clip("JumpLoop", 8, fall), clip("DoubleJumpStart", 12, double_start, fps=26),
        clip("JumpEnd", 4, land, fps=16), clip("01_Die", 12, die)]}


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
