#!/usr/bin/env python3
"""Contact sheets of a new player's first games, at the sizes the HUD is checked at: the title
with its missions, a first run from the title played as its hints say (each hint, a double jump
under the score panel, stacked score pops, the counters with a recipe, the craft pointer), the
death beat of the run's end, the result with its new best and missions, the muted sound button
and the credits. One sheet per size, in docs/contact/goals/:

  python3 tools/content/goals_sheets.py [BUILD_DIR]

1920x1080; 2400x1080 with a notch (--safe-area 132,0,0,0, the phone held with its camera on the
left); 1334x750. Needs ImageMagick's montage (tools/setup.sh tools).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

REPO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
GAME = os.path.join(sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "build"), "src", "miro-run")
OUT = os.path.join(REPO, "docs", "contact", "goals")
SIZES = [("1920x1080", None), ("2400x1080", "132,0,0,0"), ("1334x750", None)]

# The first run's taps, as at 1920x1080 (frames from the start of the game): start, over the
# step (a double jump, its second tap at the top, under the score panel), onto the high block,
# over the slime. A wider view meets the areas sooner: the frames move with the width.
TAPS = [221, 238, 294, 412]
CRAFT_AT = 590


def run(args, work, frames, shots=(), dumps=(), data="data", settings=None, taps=()):
    data = os.path.join(work, data)
    if settings is not None:
        os.makedirs(data, exist_ok=True)
        with open(os.path.join(data, "settings.json"), "w") as f:
            json.dump(settings, f)
    script = os.path.join(work, "input.jsonl")
    with open(script, "w") as f:
        for frame, x, y in taps:
            f.write(json.dumps({"frame": frame, "tap": [x, y]}) + "\n")
    command = [GAME, "--headless", "--seed", "3", "--data-dir", data, "--frames", str(frames),
               "--input", script, "--events", os.path.join(work, "events.jsonl")] + args
    for frame, name in shots:
        command += ["--screenshot", "%d:%s" % (frame, os.path.join(work, name + ".png"))]
    for frame in dumps:
        command += ["--dump", "%d:%s" % (frame, os.path.join(work, "dump%d.json" % frame))]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(work, "events.jsonl")) as f:
        return [json.loads(line) for line in f]


def find(tree, name):
    """The first object of that name in a dump."""
    stack = list(tree["objects"])
    while stack:
        o = stack.pop(0)
        if o["name"] == name:
            return o
        stack = o.get("children", []) + stack
    return None


def middle(o):
    r = o["rect"]
    return r[0] + r[2] / 2, r[1] + r[3] / 2


def first(events, kind, **fields):
    for e in events:
        if e["type"] == kind and all(e.get(k) == v for k, v in fields.items()):
            return e["frame"]
    return None


def sheet(size, notch):
    w, h = (int(v) for v in size.split("x"))
    args = ["--size", size] + (["--safe-area", notch] if notch else [])
    work = tempfile.mkdtemp()
    try:
        shift = round((w / h * 5.4 - 9.6) / 10 * 60)  # frames the areas come sooner
        run(args, work, 21, dumps=[20])
        with open(os.path.join(work, "dump20.json")) as f:
            title = json.load(f)
        cx, cy = middle(find(title, "StartTapArea"))
        taps = [(30, cx, cy)] + [(t - shift, cx, cy) for t in TAPS]
        run(args, work, CRAFT_AT, dumps=[CRAFT_AT - shift - 10], taps=taps, data="d1")
        with open(os.path.join(work, "dump%d.json" % (CRAFT_AT - shift - 10))) as f:
            hud = json.load(f)
        craft = find(hud, "Gauge")
        bx, by = middle(craft)
        taps.append((CRAFT_AT - shift, bx, by))
        events = run(args, work, 3000, taps=taps, data="d2")
        hints = {e["name"]: e["frame"] for e in events if e["type"] == "hint"}
        zone = first(events, "zone")
        result = first(events, "screen", name="ResultUIScreen")
        picks = [(20, "the title: missions, how to play, the runner's colour")]
        picks += [(hints[n] + 20, "hint: " + n) for n in ("jump", "doubleJump", "slime", "blocks", "craft") if n in hints]
        picks += [(238 - shift + 16, "the top of a double jump: the score panel fades"),
                  (320 - shift, "stars in a row: the pops stack")]
        if zone:
            picks += [(zone + 22, "the run ends: the death beat"), (zone + 60, "the beat fades out")]
        if result:
            picks += [(result + 70, "the result: new best, missions")]
        shots = [(f, "%05d" % f) for f, _ in picks]
        run(args, work, (result or 3000) + 80, shots=shots, taps=taps, data="d3")
        # The muted sound button on the title, and the credits, for a player who has played.
        run(args, work, 21, shots=[(20, "muted")], data="d4", settings={"values": {"SoundMute": {"int": 1}}})
        credit = find(title, "CreditButton")
        run(args, work, 70, shots=[(65, "credits")], data="d5", taps=[(30,) + middle(credit)])
        files = []
        for f, label in picks:
            files += ["-label", "%d: %s" % (f, label), os.path.join(work, "%05d.png" % f)]
        files += ["-label", "the sound button while muted", os.path.join(work, "muted.png"),
                  "-label", "the credits", os.path.join(work, "credits.png")]
        os.makedirs(OUT, exist_ok=True)
        out = os.path.join(OUT, "goals-%s.jpg" % size)
        title_text = "%s%s: a first game" % (size, " with a notch on the left (--safe-area %s)" % notch if notch else "")
        subprocess.run(["montage"] + files + ["-font", os.path.join(REPO, "assets", "fonts", "Mplus1-Bold.otf"),
                        "-tile", "4x", "-geometry", "560x+6+6", "-pointsize", "15", "-background", "#202020",
                        "-fill", "#e0e0e0", "-title", title_text, "-quality", "84", out], check=True)
        print(out)
    finally:
        shutil.rmtree(work)


def main():
    for size, notch in SIZES:
        sheet(size, notch)


if __name__ == "__main__":
    main()
