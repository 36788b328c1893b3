"""The character's animation packs, as data: the basic runner (a small fox-cat seen from the
side, running to the right), the vehicles' and the robot's. make_characters.py writes them."""
import math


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
