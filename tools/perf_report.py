#!/usr/bin/env python3
"""Reads the profiles that tools/perf.sh wrote and prints the game's cost figures.

frames.cg.N: callgrind parts of the demo run, part 1 up to the first frame ("start"), then
one part per frame. startup.cg.1: start-up to the first drawn frame of ingameScene.
dhat.json: the same demo run under DHAT. draw.txt: the drawn run's counts.
"""
import argparse
import glob
import json
import os
import re
import statistics
import sys

ALLOC = {"malloc", "calloc", "realloc", "memalign", "aligned_alloc", "posix_memalign", "valloc"}


def allocator(name):
    """Whether a function is the heap allocator's way in (C's or C++'s)."""
    return name.split("'")[0].split("(")[0] in ALLOC or name.startswith("operator new")
STEP = "b2World::Step("
CREATE_AREA = "AreaManager::CreateArea("
PREPARE_AREA = "AreaManager::prepareNext("  # the next area's objects, built a frame or more ahead


def read_part(path):
    """Total instructions, heap allocations, and inclusive cost and calls of a few functions.

    An allocation is a call into the allocator from outside it (operator new calling malloc is
    one allocation, not two). Calls made while collection was off show up only as the
    allocator's own inner calls, so they are not counted.
    """
    total = 0
    allocs = 0
    inclusive = {STEP: 0, CREATE_AREA: 0, PREPARE_AREA: 0}
    calls = {STEP: 0, CREATE_AREA: 0, PREPARE_AREA: 0}
    caller = ""
    callee = None
    pending = None  # (name, count) of a call whose cost line comes next
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if pending is not None:
                name, count = pending
                pending = None
                fields = line.split()
                cost = int(fields[1]) if len(fields) > 1 else 0
                for key in inclusive:
                    if name.startswith(key):
                        inclusive[key] += cost
                        calls[key] += count
                continue
            if line.startswith("fn="):
                caller = line[3:].strip()
            elif line.startswith("cfn="):
                callee = line[4:].strip()
            elif line.startswith("calls="):
                count = int(line[6:].split()[0])
                if callee and allocator(callee) and not allocator(caller):
                    allocs += count
                pending = (callee or "", count)
            elif line.startswith("summary:") or line.startswith("totals:"):
                total = int(line.split()[1])
    return total, allocs, inclusive, calls


def parts(prefix):
    found = []
    for path in glob.glob(prefix + ".*"):
        m = re.search(r"\.(\d+)$", path)
        if m:
            found.append((int(m.group(1)), path))
    return [p for _, p in sorted(found)]


def dhat_figures(path):
    with open(path, encoding="utf-8") as f:
        d = json.load(f)
    frames = d["ftbl"]
    total = 0
    in_area = 0
    for pp in d["pps"]:
        total += pp["tbk"]
        if any(CREATE_AREA in frames[i] or PREPARE_AREA in frames[i] for i in pp["fs"]):
            in_area += pp["tbk"]
    return total, in_area


def k(n):
    return f"{n / 1000:.1f}k" if n < 1e6 else f"{n / 1e6:.2f}M"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", required=True)
    ap.add_argument("--from", dest="first", type=int, default=600)
    ap.add_argument("--to", dest="last", type=int, default=2400)
    a = ap.parse_args()

    frame_parts = parts(os.path.join(a.dir, "frames.cg"))
    if len(frame_parts) < a.last + 1:
        sys.exit(f"perf_report: {len(frame_parts)} profile parts, expected {a.last + 1}")
    rows = [read_part(p) for p in frame_parts[: a.last + 1]]
    start = rows[0]
    per_frame = rows[1:]  # per_frame[i] is frame i + 1
    steady = per_frame[a.first - 1 : a.last]
    ir = [r[0] for r in steady]
    allocs = [r[1] for r in steady]
    all_allocs = [r[1] for r in per_frame]
    step = [r[2][STEP] for r in steady]
    mean_ir = statistics.mean(ir)
    median_ir = statistics.median(ir)
    mean_step = statistics.mean(step)
    worst = max(range(len(ir)), key=lambda i: ir[i])
    worst_frame = a.first + worst
    worst_has_area = steady[worst][3][CREATE_AREA] > 0 or steady[worst][2][PREPARE_AREA] > 1000
    areas = start[3][CREATE_AREA] + sum(r[3][CREATE_AREA] for r in per_frame)
    # Making an area: building its objects ahead (a frame or more before) and switching it on.
    area_frames = [r for r in steady if r[3][CREATE_AREA] > 0]
    area_cost = [r[2][CREATE_AREA] for r in area_frames]
    prepare_cost = [r[2][PREPARE_AREA] for r in steady if r[3][PREPARE_AREA] > 0 and r[2][PREPARE_AREA] > 1000]

    startup_parts = parts(os.path.join(a.dir, "startup.cg"))
    startup = read_part(startup_parts[0])[0] if startup_parts else 0

    dhat_total, dhat_area = dhat_figures(os.path.join(a.dir, "dhat.json"))

    draw = {}
    with open(os.path.join(a.dir, "draw.txt"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"(draw calls|texture switches) per frame: mean ([\d.]+) max (\d+)", line)
            if m:
                draw[m.group(1)] = (float(m.group(2)), int(m.group(3)))

    ok = lambda good: "yes" if good else "NO"
    print(f"Frames {a.first} to {a.last} of the demo run are the steady stretch.")
    print()
    print("| figure | measured | goal | met |")
    print("|---|---|---|---|")
    print(f"| instructions per steady simulated frame (mean; median {k(median_ir)}) | {k(mean_ir)} | ≤ 60k | {ok(mean_ir <= 60000)} |")
    print(f"| the same ÷ the instructions of b2World::Step in it ({k(mean_step)} a frame) | {mean_ir / mean_step:.2f} | printed | yes |")
    print(f"| heap allocations per steady frame, median / mean (whole run: {statistics.mean(all_allocs):.2f}) | {statistics.median(allocs):g} / {statistics.mean(allocs):.2f} | 0 / ≤ 1 | {ok(statistics.median(allocs) == 0 and statistics.mean(allocs) <= 1)} |")
    per_area = dhat_area / areas if areas else 0
    print(f"| allocations when an area is made (DHAT, {areas} areas) | {per_area:.0f} | ≤ 300 | {ok(per_area <= 300)} |")
    ratio = ir[worst] / median_ir
    what = "an area made in it" if worst_has_area else "no area made in it"
    print(f"| worst frame ÷ median frame, instructions (frame {worst_frame}: {k(ir[worst])}, {what}) | {ratio:.2f} | ≤ 3 | {ok(ratio <= 3)} |")
    print(f"| instructions from start to the first frame of ingameScene | {k(startup)} | ≤ 120M | {ok(startup <= 120e6)} |")
    if draw:
        calls, switches = draw["draw calls"], draw["texture switches"]
        print(f"| draw calls per frame at 1920x1080, mean (max) / texture switches, mean (max) | {calls[0]:.1f} ({calls[1]}) / {switches[0]:.1f} ({switches[1]}) | ≤ 25 / ≤ 8 | {ok(calls[1] <= 25 and switches[1] <= 8)} |")
    print()
    if area_cost:
        print(f"Making an area: {k(statistics.mean(area_cost))} instructions on average to switch it on "
              f"({len(area_cost)} in the steady stretch, most {k(max(area_cost))})", end="")
        if prepare_cost:
            print(f", after {k(statistics.mean(prepare_cost))} to build it in an earlier frame "
                  f"(most {k(max(prepare_cost))})", end="")
        print(".")
    print(f"DHAT: {dhat_total} heap blocks over the whole run ({dhat_total / len(per_frame):.1f} a frame, start "
          "included).")


if __name__ == "__main__":
    main()
