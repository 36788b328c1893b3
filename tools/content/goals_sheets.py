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
from concurrent.futures import ThreadPoolExecutor

REPO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
GAME = os.path.join(sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "build"), "src", "miro-run")
OUT = os.path.join(REPO, "docs", "contact", "goals")
SIZES = [("1920x1080", None), ("2400x1080", "132,0,0,0"), ("1334x750", None)]

# Each step of the first run is found by playing it: the hints' events say when each moment
# comes, and the taps that follow a hint are searched for in the frames after it (the game is the
# same for a seed), so the sheets follow the content, the speed and the view's width.
SEARCH = 150  # frames after a hint in which its tap is looked for
SECOND_TAP = (12, 16, 20)  # frames from a double jump's first tap to its second
JOBS = 4


def run(args, work, frames, shots=(), dumps=(), settings=None, taps=()):
    """Plays from a fresh data directory (its own, in work) and returns the run's events."""
    data = tempfile.mkdtemp(dir=work)
    os.makedirs(os.path.join(data, "d"))
    if settings is not None:
        with open(os.path.join(data, "d", "settings.json"), "w") as f:
            json.dump(settings, f)
    with open(os.path.join(data, "input.jsonl"), "w") as f:
        for frame, x, y in sorted(taps):
            f.write(json.dumps({"frame": frame, "tap": [x, y]}) + "\n")
    events = os.path.join(data, "events.jsonl")
    command = [GAME, "--headless", "--seed", "3", "--data-dir", os.path.join(data, "d"), "--frames",
               str(frames), "--input", os.path.join(data, "input.jsonl"), "--events", events] + args
    for frame, name in shots:
        command += ["--screenshot", "%d:%s" % (frame, os.path.join(work, name + ".png"))]
    for frame in dumps:
        command += ["--dump", "%d:%s" % (frame, os.path.join(work, "dump%d.json" % frame))]
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit("goals_sheets: %s failed (exit %d): %s" % (GAME, done.returncode, done.stderr.strip()[-400:]))
    with open(events) as f:
        return [json.loads(line) for line in f]


def load(work, frame):
    with open(os.path.join(work, "dump%d.json" % frame)) as f:
        return json.load(f)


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


def first(events, kind, after=0, **fields):
    for e in events:
        if e["type"] == kind and e["frame"] >= after and all(e.get(k) == v for k, v in fields.items()):
            return e["frame"]
    return None


def hint(events, name):
    return first(events, "hint", name=name)


def end_of_run(events):
    """The frame the run ended (its first game-over zone or death), or a frame past any run."""
    ends = [e["frame"] for e in events if e["type"] in ("zone", "death")]
    return min(ends) if ends else 10**9


def search(args, work, taps, tries, frames, score):
    """Of the tap sets in tries (each added to taps), the middle of the longest unbroken row of
    those that score best: a tap well inside the moments that work, not at their edge."""
    with ThreadPoolExecutor(JOBS) as pool:
        results = list(pool.map(lambda t: run(args, work, frames, taps=taps + t), tries))
    scores = [score(events) for events in results]
    best = max(scores)
    rows, row = [], []
    for i, s in enumerate(scores):
        if s == best:
            row.append(i)
        elif row:
            rows.append(row)
            row = []
    if row:
        rows.append(row)
    chosen = max(rows, key=len)
    return tries[chosen[len(chosen) // 2]], results[chosen[len(chosen) // 2]], best


def first_run(args, work, start):
    """The first run's taps, played as its hints say: a jump onto the step, a double jump onto
    the high block, a jump onto the slime and a tap on the craft button once its hint shows."""
    cx, cy = start
    taps = [(30, cx, cy)]
    frames = 3000
    events = run(args, work, frames, taps=taps)
    for name, pairs, needs in (("jump", False, "doubleJump"), ("doubleJump", True, "slime"),
                               ("slime", False, "trample")):
        at = hint(events, name)
        if at is None:
            sys.exit("goals_sheets: %s: the hint \"%s\" never showed (the first run ended at frame %d)"
                     % (args[1], name, end_of_run(events)))
        tries = []
        for f in range(at, at + SEARCH, 2):
            if pairs:
                tries += [[(f, cx, cy), (f + g, cx, cy)] for g in SECOND_TAP]
            else:
                tries.append([(f, cx, cy)])

        def score(ev, needs=needs):
            end = end_of_run(ev)
            reached = first(ev, needs) if needs == "trample" else hint(ev, needs)
            # Reaching what comes next alive, then going on as long as possible.
            return (reached is not None and reached < end, min(end, frames) // 30)

        chosen, events, best = search(args, work, taps, tries, frames, score)
        if not best[0]:
            sys.exit("goals_sheets: %s: no tap within %d frames of the hint \"%s\" reaches \"%s\""
                     % (args[1], SEARCH, name, needs))
        taps += chosen
    at = hint(events, "craft")
    if at is None:
        sys.exit("goals_sheets: %s: the hint \"craft\" never showed" % args[1])
    run(args, work, at + 6, dumps=[at + 5], taps=taps)
    button = find(load(work, at + 5), "Gauge")
    if button is None or not button.get("shown", True):
        sys.exit("goals_sheets: %s: no craft button (\"Gauge\") shown at frame %d" % (args[1], at + 5))
    taps.append((at + 45,) + middle(button))
    events = run(args, work, 6000, taps=taps)
    if first(events, "craft", after=at) is None:
        sys.exit("goals_sheets: %s: the tap on the craft button at frame %d made no craft" % (args[1], at + 45))
    return taps, events


def pops(events):
    """A frame when three score pops are up together: the third of three adds within 40 frames."""
    adds = [e["frame"] for e in events if e["type"] == "score" and e.get("added", 0) > 0]
    for i in range(2, len(adds)):
        if adds[i] - adds[i - 2] <= 40:
            return adds[i] + 3
    return None


def sheet(size, notch):
    args = ["--size", size] + (["--safe-area", notch] if notch else [])
    work = tempfile.mkdtemp()
    try:
        run(args, work, 21, dumps=[20])
        title = load(work, 20)
        taps, events = first_run(args, work, middle(find(title, "StartTapArea")))
        hints = {e["name"]: e["frame"] for e in events if e["type"] == "hint"}
        second = [f for f, _, _ in taps][3]  # the double jump's second tap
        end = end_of_run(events)
        result = first(events, "screen", after=end, name="ResultUIScreen")
        if result is None:
            sys.exit("goals_sheets: %s: the first run never reached its result" % size)
        picks = [(20, "the title: missions, how to play, the runner's colour")]
        picks += [(hints[n] + 20, "hint: " + n) for n in ("jump", "doubleJump", "slime", "blocks", "craft") if n in hints]
        picks += [(second + 14, "the top of a double jump: the score panel fades")]
        stacked = pops(events)
        if stacked:
            picks += [(stacked, "points in a row: the pops stack")]
        picks += [(end + 22, "the run ends (%s): the death beat" % next(e.get("cause", "?") for e in events if e["type"] == "death")),
                  (end + 60, "the beat fades out"), (result + 70, "the result: new best, missions")]
        picks.sort()
        # Each shot's frame before is drawn too, as in a window where every frame is: headless
        # draws only the frames shot, and the frame whose pictures fill the picture memory draws
        # without those that did not fit (the memory is emptied for the next frame).
        shots = [(f, "%05d" % f) for f, _ in picks] + [(f - 1, "before%05d" % f) for f, _ in picks]
        run(args, work, result + 80, shots=shots, taps=taps)
        # The muted sound button on the title, and the credits.
        run(args, work, 21, shots=[(20, "muted")], settings={"values": {"SoundMute": {"int": 1}}})
        run(args, work, 70, shots=[(65, "credits")], taps=[(30,) + middle(find(title, "CreditButton"))])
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
        print(out, "taps at", ", ".join(str(f) for f, _, _ in taps))
    finally:
        shutil.rmtree(work)


def main():
    for size, notch in SIZES:
        sheet(size, notch)


if __name__ == "__main__":
    main()
