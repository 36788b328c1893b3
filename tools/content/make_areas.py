#!/usr/bin/env python3
"""Writes the game's area maps (Tiled .tmj), their templates and the stage tables from the
layouts below. The maps are ordinary Tiled maps: open assets/maps/*.tmj in Tiled to edit them
(then keep this file's layout in step, or stop regenerating that area).

Layout characters, 11 rows of 40 cells:
  #  ground (grass on top, earth below; edge tiles where the ground ends)
  =  floating wooden platform
  B  brick block
  f  flower, b  bush, n  fence   (decoration, in the Decor layer, no collision)
  E  a slime standing on the cell below, K  a killer, X  a falling block,
  O  spikes standing on the cell below, *  a star, 1-4  a blue, red, pink or green toy block,
  C T M Y  the car, train, rocket or robot recipe (objects)
  H  a hopping slime, W  a walking beetle (both standing on the cell below),
  V  a swooping bird, S  a spring (standing on the cell below: put it in a one-cell dip of the
     ground, so that its pad is a little below the ground and the runner runs onto it),
  P  a moving platform three cells wide (its top at the top of the cell), Z  a saw
  .  empty
Objects can take authored fields for one placement (PROPS: a platform's or a saw's path).
"""
import json
import math
import os
import sys

# The repository to write into: this one, or MIRO_GENERATE_INTO (tools/content/regenerate.sh --check).
REPO = os.environ.get("MIRO_GENERATE_INTO") or os.path.join(os.path.dirname(__file__), "..", "..")
ROOT = os.path.join(REPO, "assets")
W, H = 40, 11

sys.dont_write_bytecode = True  # nothing left behind in tools/content
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from area_layouts import AREAS  # noqa: E402

# Stage tables: (weight, list) rows for each stage, lists by name.
# A first run starts on these gentle areas, each of its obstacles after the hint that teaches
# it (HINTS below): a step to jump, a higher block to double-jump, a slime to land on, then a
# recipe and its blocks on the runner's path, so that the craft button comes up.
FIRST_RUN = {
    "AreaFirstRun1": [
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "..................................###...",
        "...f..........b......#######......###.f.",
        "########################################",
        "########################################",
        "########################################",
    ],
    "AreaFirstRun2": [
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "..n.n........E....................f...b.",
        "########################################",
        "########################################",
        "########################################",
    ],
}
AREAS.update(FIRST_RUN)

# Where a first run's hints show: (row, column, hint name); the hint shows when the runner
# reaches the column. The blocks' and the craft's hints show when a recipe is held and when the
# craft button comes up.
HINTS = {
    "AreaFirstRun1": [(7, 9, "jump"), (7, 22, "doubleJump")],
    "AreaFirstRun2": [(7, 2, "slime")],
}

LISTS = {
    "Easy": ["Area01", "Area02", "Area03", "Area04"],
    # Area28 is drawn in Tiled (assets/maps/Area28.tmx, by docs/levels.md), not here.
    "Medium": ["Area05", "Area06", "Area07", "Area08", "Area28"],
    "Hard": ["Area09", "Area10", "Area11", "Area12"],
    # The later tiers: each newer thing met alone, then with timing and choices, then together.
    "Fresh": ["Area13", "Area14", "Area15", "Area16", "Area17"],
    "Tricky": ["Area18", "Area19", "Area20", "Area21", "Area22"],
    "Wild": ["Area23", "Area24", "Area25", "Area26", "Area27"],
}
LATER_TIERS = ("Fresh", "Tricky", "Wild")
STAGES = [
    [(5, "Easy"), (1, "Medium")],
    [(2, "Easy"), (4, "Medium"), (1, "Hard")],
    [(1, "Easy"), (2, "Medium"), (5, "Hard"), (1, "Fresh")],
    [(2, "Medium"), (4, "Hard"), (3, "Fresh")],
    [(1, "Medium"), (3, "Hard"), (4, "Fresh")],
    [(3, "Hard"), (3, "Fresh"), (1, "Tricky")],
    [(3, "Hard"), (2, "Fresh"), (3, "Tricky")],
    [(2, "Hard"), (1, "Fresh"), (4, "Tricky"), (1, "Wild")],
    [(2, "Hard"), (4, "Tricky"), (2, "Wild")],
    [(1, "Hard"), (3, "Tricky"), (4, "Wild")],
    [(1, "Hard"), (2, "Tricky"), (5, "Wild")],
]
# The game speeds up a step at each new stage from this one on (to its ceiling, at stage 7):
# the later tiers come in after it has stopped rising.
SPEED_UP_FROM_STAGE = 4

GRASS_L, GRASS, GRASS_R, GRASS_1 = 1, 2, 3, 4
EARTH_L, EARTH, EARTH_R, EARTH_1 = 5, 6, 7, 8
PLAT_L, PLAT, PLAT_R, PLAT_1 = 9, 10, 11, 12
BRICK, FLOWER, BUSH, FENCE = 13, 14, 15, 16
GRASS_WALL_R, GRASS_WALL_L = 17, 18


def cell(rows, r, c):
    if r < 0 or r >= H:
        return "."
    # Past the ends the ground goes on into the neighbouring area.
    if c < 0:
        c = 0
    if c >= W:
        c = W - 1
    return rows[r][c]


def floor_tile(rows, r, c):
    ch = rows[r][c]
    if ch == "#":
        top = cell(rows, r - 1, c) != "#"
        left_open = cell(rows, r, c - 1) != "#" if c > 0 else False
        right_open = cell(rows, r, c + 1) != "#" if c < W - 1 else False
        if top:
            if left_open or right_open:
                return GRASS_1 if left_open and right_open else GRASS_L if left_open else GRASS_R
            # Ground that runs into a step rising beside it.
            if c < W - 1 and cell(rows, r - 1, c + 1) == "#":
                return GRASS_WALL_R
            if c > 0 and cell(rows, r - 1, c - 1) == "#":
                return GRASS_WALL_L
            return GRASS
        return EARTH_1 if left_open and right_open else EARTH_L if left_open else EARTH_R if right_open else EARTH
    if ch == "=":
        left = cell(rows, r, c - 1) == "="
        right = cell(rows, r, c + 1) == "="
        return PLAT if left and right else PLAT_L if right else PLAT_R if left else PLAT_1
    if ch == "B":
        return BRICK
    return 0


DECOR = {"f": FLOWER, "b": BUSH, "n": FENCE}


def write_json(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        json.dump(data, out, indent=1)
        out.write("\n")


OBJECTS = {"E": ("Enemy/Slime", 1.0), "K": ("Enemy/Killer", 0.5), "X": ("Gimmick/FallDownBlock", 0.5),
           "O": ("Obstacle/Spikes", 1.0), "*": ("Item/Star", 0.5),
           "H": ("Enemy/Hopper", 1.0), "W": ("Enemy/Walker", 1.0), "V": ("Enemy/Swooper", 0.5),
           "S": ("Gimmick/Spring", 1.0), "P": ("Gimmick/MovingPlatform", 0.0), "Z": ("Obstacle/Saw", 0.5),
           "1": ("Item/BlockBlue", 0.5), "2": ("Item/BlockRed", 0.5), "3": ("Item/BlockPink", 0.5),
           "4": ("Item/BlockGreen", 0.5), "C": ("Item/RecipeCar", 0.5), "T": ("Item/RecipeTrain", 0.5),
           "M": ("Item/RecipeRocket", 0.5), "Y": ("Item/RecipeRobot", 0.5)}


# Authored fields of single placements, by area and (row, column): a platform's or a saw's path,
# how a hopper hops, how deep a bird dives, how far a beetle looks.
PROPS = {
    "Area13": {(7, 30): {"Hopper.hopDistance": -2.0}},
    "Area18": {(8, 13): {"PathMover.travelX": 5.0, "PathMover.travelY": 0.0, "PathMover.period": 3.0}},
    "Area19": {(7, 10): {"PathMover.period": 3.4},
               (7, 20): {"PathMover.travelX": -3.0, "PathMover.travelY": 0.0, "PathMover.period": 2.6},
               (7, 31): {"Walker.range": 5}},
    "Area20": {(7, 26): {"Hopper.phase": 0.5}},
    "Area23": {(8, 21): {"PathMover.phase": 0.5}},
    "Area24": {(3, 37): {"Swooper.swoopDepth": 3.4}},
    "Area27": {(7, 21): {"PathMover.period": 2.6, "PathMover.phase": 0.25}, (7, 9): {"Hopper.hopDistance": 1.0}},
}


def tiled_property(name, value):
    kind = "bool" if isinstance(value, bool) else "int" if isinstance(value, int) else "float"
    return {"name": name, "type": kind, "value": value}


def make_objects(name, rows, hints=()):
    objects = []
    placed = PROPS.get(name, {})
    for r in range(H):
        for c in range(W):
            if rows[r][c] in OBJECTS:
                template, down = OBJECTS[rows[r][c]]
                # Point objects: the template's origin goes where the point is.
                o = {"id": len(objects) + 1, "name": "", "type": template, "point": True,
                     "x": (c + 0.5) * 64, "y": (r + down) * 64, "width": 0, "height": 0,
                     "rotation": 0, "visible": True}
                if (r, c) in placed:
                    o["properties"] = [tiled_property(k, v) for k, v in sorted(placed[(r, c)].items())]
                objects.append(o)
    for r, c, hint in hints:
        objects.append({"id": len(objects) + 1, "name": "Hint_" + hint, "type": "Gimmick/HintTrigger", "point": True,
                        "x": (c + 0.5) * 64, "y": (r + 1) * 64, "width": 0, "height": 0, "rotation": 0,
                        "visible": True,
                        "properties": [{"name": "HintTrigger.hint", "type": "string", "value": hint}]})
    for (r, c) in placed:
        assert rows[r][c] in OBJECTS, "%s: PROPS names row %d, column %d, where nothing stands" % (name, r, c)
    return objects


# Pickups laid over the layouts: (row, column, character); stars in arcs, blocks and recipes so
# that a player who collects well can craft every form within the first stages.
PICKUPS = {
    "AreaStart": [(7, 14, "*"), (7, 16, "*"), (7, 18, "*"), (6, 24, "1"), (7, 30, "*"), (7, 32, "*")],
    "Area01": [(5, 5, "*"), (4, 7, "*"), (5, 9, "*"), (4, 19, "C"), (7, 26, "1"), (7, 33, "2"), (7, 36, "*")],
    "Area02": [(5, 15, "*"), (5, 16, "*"), (4, 24, "2"), (7, 6, "1"), (6, 34, "*"), (6, 36, "*")],
    "Area03": [(3, 11, "*"), (3, 12, "1"), (3, 22, "*"), (3, 23, "4"), (7, 15, "*"), (7, 34, "2")],
    "Area04": [(5, 10, "*"), (4, 21, "C"), (7, 5, "1"), (7, 13, "3"), (7, 25, "*"), (7, 38, "4")],
    "Area05": [(3, 17, "T"), (5, 11, "4"), (5, 27, "4"), (7, 3, "*"), (7, 36, "1")],
    "Area06": [(5, 22, "*"), (4, 28, "Y"), (6, 13, "3"), (7, 5, "2"), (7, 34, "4")],
    "Area07": [(3, 9, "*"), (3, 10, "1"), (3, 19, "3"), (3, 29, "*"), (3, 30, "2"), (7, 36, "4")],
    "Area08": [(4, 11, "*"), (4, 17, "M"), (5, 24, "3"), (7, 2, "2"), (7, 38, "3")],
    "Area09": [(4, 13, "*"), (4, 14, "*"), (4, 15, "*"), (6, 10, "2"), (6, 18, "3"), (7, 30, "Y")],
    "Area10": [(4, 10, "*"), (4, 12, "3"), (4, 27, "2"), (4, 29, "*"), (7, 35, "M")],
    "Area11": [(4, 16, "*"), (4, 24, "3"), (4, 26, "4"), (7, 10, "1"), (7, 38, "2")],
    "Area12": [(3, 16, "T"), (5, 11, "*"), (6, 21, "3"), (5, 29, "2"), (7, 36, "4")],
    # Over the step and the block (the block's high stars for a double jump); the car's recipe
    # and its two blue and one red blocks on the runner's path.
    "AreaFirstRun1": [(6, 21, "*"), (5, 24, "*"), (6, 27, "*"), (3, 34, "*"), (2, 35, "*"), (3, 36, "*")],
    "AreaFirstRun2": [(5, 12, "*"), (4, 13, "*"), (5, 14, "*"), (7, 25, "C"), (7, 29, "1"), (7, 32, "1"),
                      (7, 35, "2")],
    # The later tiers: stars over the hops and the throws, blocks where a good line passes.
    "Area13": [(5, 9, "*"), (4, 10, "*"), (5, 11, "*"), (7, 20, "1"), (4, 30, "*"), (6, 34, "2"), (7, 37, "*")],
    "Area14": [(4, 6, "*"), (4, 8, "*"), (7, 16, "3"), (4, 24, "*"), (4, 26, "4"), (7, 34, "C")],
    "Area15": [(6, 8, "1"), (7, 14, "*"), (4, 19, "*"), (2, 20, "*"), (1, 22, "*"), (3, 30, "M"), (3, 34, "2")],
    "Area16": [(7, 6, "4"), (5, 14, "*"), (4, 16, "*"), (5, 18, "*"), (3, 19, "*"), (7, 24, "T"), (7, 28, "3"), (7, 33, "*")],
    "Area17": [(7, 6, "*"), (7, 8, "1"), (5, 14, "*"), (3, 17, "*"), (5, 21, "*"), (7, 29, "2"), (7, 33, "Y")],
    "Area18": [(7, 4, "3"), (5, 11, "*"), (5, 14, "*"), (5, 17, "*"), (5, 20, "*"), (7, 26, "4"), (7, 30, "M"), (7, 35, "*")],
    "Area19": [(7, 5, "2"), (4, 10, "*"), (4, 20, "*"), (5, 27, "C"), (7, 34, "1"), (5, 31, "*")],
    "Area20": [(5, 7, "*"), (7, 11, "3"), (4, 14, "*"), (5, 19, "*"), (4, 26, "*"), (7, 28, "4"), (5, 31, "*"), (7, 36, "Y")],
    "Area21": [(7, 4, "1"), (6, 12, "*"), (6, 18, "2"), (6, 24, "*"), (5, 28, "*"), (7, 33, "T"), (7, 36, "*")],
    "Area22": [(7, 6, "4"), (3, 14, "*"), (2, 17, "*"), (3, 20, "*"), (7, 26, "3"), (6, 30, "2"), (7, 37, "*")],
    "Area23": [(7, 3, "2"), (7, 5, "*"), (5, 12, "*"), (4, 16, "*"), (5, 21, "*"), (4, 26, "*"), (7, 31, "1"), (7, 34, "C")],
    "Area24": [(6, 5, "3"), (5, 13, "*"), (7, 20, "M"), (6, 27, "*"), (7, 33, "4"), (5, 37, "*")],
    "Area25": [(7, 4, "1"), (5, 13, "*"), (5, 19, "*"), (5, 27, "2"), (3, 25, "*"), (6, 34, "Y"), (7, 37, "*")],
    "Area26": [(7, 6, "3"), (5, 10, "*"), (3, 12, "*"), (5, 18, "T"), (2, 24, "*"), (2, 31, "*"), (2, 35, "4")],
    "Area27": [(6, 5, "2"), (5, 9, "*"), (4, 16, "*"), (4, 21, "*"), (5, 29, "1"), (7, 35, "M")],
}


def check_pickups(name, rows):
    """Taking the last block of a recipe, or its recipe, crafts at once, and a form that comes
    in the air has none of its jumps: blocks and recipes hang over something to stand on, at
    most two cells above it, never over a pit."""
    for r in range(H):
        for c in range(W):
            if rows[r][c] not in "1234CTMY":
                continue
            below = next((rr for rr in range(r + 1, H) if rows[rr][c] in "#=BXSP"), None)
            assert below is not None and below - r <= 2, (
                "%s: the block or recipe at row %d, column %d is not over ground" % (name, r, c))


def with_pickups(name, rows):
    rows = [list(r) for r in rows]
    for r, c, ch in PICKUPS.get(name, []):
        # On an occupied cell the pickup moves right to the next free one.
        while rows[r][c] != ".":
            c += 1
        rows[r][c] = ch
    return ["".join(r) for r in rows]


# What the runner's jump reaches, worked out from the tuning where it is authored (the push
# and gravity scale in the in-game manager's template, the first stage's speed in the runner's
# parameters), so that the layouts follow it: a push for one physics step of 0.02 s on a body of
# mass 1 starts it at v, it climbs v^2 / 2g and comes down 2v / g later (about 3.4 cells up and
# 9.6 on, today).
SOURCE = os.path.join(os.path.dirname(__file__), "..", "..", "assets")


def runner_reach():
    def component(node, kind):
        for c in node.get("components", []):
            if c.get("type") == kind:
                return c
        for child in node.get("children", []):
            found = component(child, kind)
            if found:
                return found
        return None

    with open(os.path.join(SOURCE, "templates", "Manager", "KaloInGameManager.json")) as f:
        controller = component(json.load(f), "PlayerController")
    with open(os.path.join(SOURCE, "data", "Player", "MiroRunParam.json")) as f:
        speed = json.load(f)["stageSpeed"]
    v = controller["jumpPower"] * 0.02
    g = 9.81 * controller["gravityScale"]
    # Cells of pit with nothing to stand on, and cells the ground may rise from the ground before
    # it (a cell below the top of the climb, so the feet clear the edge).
    return math.floor(2 * v / g * speed), math.floor(v * v / (2 * g)) - 1


MAX_GAP, MAX_CLIMB = runner_reach()
# A spring throws the runner about six cells up: ground may rise this much past one that stands
# at most SPRING_REACH cells before the rise (nearer, and the runner meets the rise's side).
SPRING_CLIMB = 5
SPRING_REACH = 7
# The template's defaults of the paths (PathMover): a platform and a saw.
PATH_DEFAULTS = {"P": (0.0, 2.5), "Z": (0.0, 2.2)}
SAW_HALF = 0.42   # half the saw's damage shape
RUNNER_HEIGHT = 1.2
JUMP_OVER = 2.3   # the top of something the runner jumps over on the ground, above it


def path_of(name, r, c, ch):
    props = PROPS.get(name, {}).get((r, c), {})
    x, y = PATH_DEFAULTS[ch]
    return props.get("PathMover.travelX", x), props.get("PathMover.travelY", y)


def check_jumps(name, rows):
    def ground_top(c):
        for r in range(H):
            if rows[r][c] in "#XS":
                return H - r
        return None

    # A moving platform stands on three cells; one that goes sideways is checked at both ends of
    # its way: a gap is widest at one end or the other.
    platforms = [(c, path_of(name, r, c, "P")[0]) for r in range(H) for c in range(W) if rows[r][c] == "P"]

    def anything(c, end):
        if any(rows[r][c] in "#X=BS" for r in range(H)):
            return True
        return any(abs(c - (pc + round(travel * end))) <= 1 for pc, travel in platforms)

    for end in (0, 1):
        run = 0
        for c in range(W):
            run = 0 if anything(c, end) else run + 1
            assert run <= MAX_GAP, "%s: the pit before column %d is wider than a jump" % (name, c + 1)
    last, springs = None, []
    for c in range(W):
        top = ground_top(c)
        if top is None:
            continue
        if rows[H - top][c] == "S":
            springs.append(c)
        if last is not None and top - last > MAX_CLIMB:
            sprung = any(c - SPRING_REACH <= s < c for s in springs)
            assert sprung and top - last <= SPRING_CLIMB, (
                "%s: the ground at column %d rises higher than a jump%s" % (name, c, "" if sprung else " (and no spring before it)"))
        last = top
    # A saw leaves a way past: under it at the top of its path, or over it with a jump at the
    # bottom.
    for r in range(H):
        for c in range(W):
            if rows[r][c] != "Z":
                continue
            ground = ground_top(c) or 0
            centre = H - r - 0.5
            travel = path_of(name, r, c, "Z")[1]
            low, high = min(centre, centre + travel), max(centre, centre + travel)
            under = high - SAW_HALF - ground >= RUNNER_HEIGHT + 0.2
            over = low + SAW_HALF - ground <= JUMP_OVER
            assert under or over, "%s: the saw at row %d, column %d leaves no way past" % (name, r, c)


def make_map(name, rows):
    check_jumps(name, rows)
    rows = with_pickups(name, rows)
    if any(name in LISTS[tier] for tier in LATER_TIERS):
        check_pickups(name, rows)
    assert len(rows) == H, name
    for row in rows:
        assert len(row) == W, (name, row)
    floor = [floor_tile(rows, r, c) for r in range(H) for c in range(W)]
    decor = [DECOR.get(rows[r][c], 0) for r in range(H) for c in range(W)]
    objects = make_objects(name, rows, HINTS.get(name, ()))
    return {
        "type": "map", "version": "1.8", "tiledversion": "1.8.2", "orientation": "orthogonal",
        "renderorder": "right-down", "width": W, "height": H, "tilewidth": 64, "tileheight": 64,
        "infinite": False, "nextlayerid": 4, "nextobjectid": len(objects) + 1,
        "tilesets": [{"firstgid": 1, "source": "ground.tsj"}],
        "layers": [
            {"id": 1, "name": "Decor", "type": "tilelayer", "x": 0, "y": 0, "width": W, "height": H,
             "opacity": 1, "visible": True, "data": decor},
            {"id": 2, "name": "Floor", "type": "tilelayer", "x": 0, "y": 0, "width": W, "height": H,
             "opacity": 1, "visible": True, "data": floor},
            {"id": 3, "name": "Objects", "type": "objectgroup", "x": 0, "y": 0, "opacity": 1,
             "visible": True, "draworder": "topdown", "objects": objects},
        ],
    }


def main():
    write_json(os.path.join(ROOT, "maps", "ground.tsj"), {
        "type": "tileset", "version": "1.8", "tiledversion": "1.8.2", "name": "ground",
        "image": "../pictures/tiles/ground.png", "imagewidth": 264, "imageheight": 330,
        "tilewidth": 64, "tileheight": 64, "tilecount": 18, "columns": 4, "margin": 1, "spacing": 2,
    })
    for name, rows in AREAS.items():
        write_json(os.path.join(ROOT, "maps", name + ".tmj"), make_map(name, rows))
        # The area's left edge lies 9.6 units left of its origin; its bottom at the view's bottom.
        write_json(os.path.join(ROOT, "templates", "Area", name + ".json"), {
            "name": name,
            "components": [{"type": "AreaBehaviour", "tilemapFloor": "Floor#TileMap"}],
            "map": {"file": name + ".tmj", "origin": [-9.6, -5.4]},
        })
    for list_name, areas in LISTS.items():
        write_json(os.path.join(ROOT, "data", "Stage", "AreaList" + list_name + ".json"), {
            "type": "AreaPrefabData", "ListAreaPrefabs": ["Area/" + a for a in areas]})
    for i, rows in enumerate(STAGES, 1):
        write_json(os.path.join(ROOT, "data", "Stage", "StageData%02d.json" % i), {
            "type": "StageData",
            "AreaSelectDatas": [{"RateSelect": w, "AreaPrefabData": "Stage/AreaList" + l} for w, l in rows]})
    write_json(os.path.join(ROOT, "data", "Stage", "GameStageSettingData.json"), {
        "type": "GameStageSettingData",
        "AreaPrefabDataStart": "Area/AreaStart",
        "StageDatas": ["Stage/StageData%02d" % i for i in range(1, len(STAGES) + 1)],
        "AreaPrefabDatasFirstRun": ["Area/" + name for name in FIRST_RUN]}
        | ({"SpeedUpFromStage": SPEED_UP_FROM_STAGE} if SPEED_UP_FROM_STAGE else {}))
    # The point where a first run's hint shows (HINTS).
    write_json(os.path.join(ROOT, "templates", "Gimmick", "HintTrigger.json"), {
        "name": "HintTrigger", "components": [{"type": "HintTrigger"}]})


if __name__ == "__main__":
    main()
