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
  .  empty
"""
import json
import math
import os

# The repository to write into: this one, or MIRO_GENERATE_INTO (tools/content/regenerate.sh --check).
REPO = os.environ.get("MIRO_GENERATE_INTO") or os.path.join(os.path.dirname(__file__), "..", "..")
ROOT = os.path.join(REPO, "assets")
W, H = 40, 11

AREAS = {
    "AreaStart": [
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "...f......b.........n.n.....f.......b...",
        "########################################",
        "########################################",
        "########################################",
    ],
    "Area01": [
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "..................====..................",
        "........................................",
        "..b.......f.......E.........f.......b...",
        "#############....#######################",
        "#############....#######################",
        "#############....#######################",
    ],
    "Area02": [
        "........................................",
        "........................................",
        "........................................",
        "...............................K........",
        "........................................",
        "........................................",
        "...............f.......###..............",
        "....f.........####.....###..............",
        "##############################......b...",
        "##############################....######",
        "##############################....######",
    ],
    "Area03": [
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "..........====.......====...............",
        "........................................",
        "........................................",
        "...n.n.................E.....f.......f..",
        "#######.XX..#######....#################",
        "#######.....#######....#################",
        "#######.....#######....#################",
    ],
    "Area04": [
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "..........B.........BB..................",
        "..f.......B.....b...BB...E.....f..O.b...",
        "########################################",
        "########################################",
        "########################################",
    ],
    "Area05": [
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "...............======...................",
        "........................................",
        "..........###.............###...........",
        "....b.....###.............###.....f.....",
        "###########.....XXX.....XXX......#######",
        "###########.....###.....###.....########",
        "###########.....###.....###.....########",
    ],
    "Area06": [
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "...........................==...........",
        ".....................##.................",
        "..f.........###......##......b...E...f..",
        "#######....#####.....##.....############",
        "#######....#####.....##.....############",
        "#######....#####.....##.....############",
    ],
    "Area07": [
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "........====......====......====........",
        "........................................",
        "........................................",
        "...b................................f...",
        "#######.......XXX..........XXX....######",
        "#######.......###..........###...#######",
        "#######.......###..........###...#######",
    ],
    "Area08": [
        "........................................",
        "........................................",
        ".......................K................",
        "........................................",
        "........................................",
        "................BB......................",
        "..........BB....BB.....BBB..............",
        "....f.....BB..O.BB.....BBB......n.n.n...",
        "########################################",
        "########################################",
        "########################################",
    ],
    "Area09": [
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        ".............###........................",
        ".........###.###.###....................",
        "....b....###.###.###.........f...E..b...",
        "########.###.###.###.....###############",
        "########.###.###.###.....###############",
        "########.###.###.###.....###############",
    ],
    "Area10": [
        "........................................",
        "........................................",
        "........................................",
        ".........................K..............",
        "........................................",
        ".........=====...........=====..........",
        "........................................",
        "..O.f...................................",
        "######.........####.........############",
        "######.........####.........############",
        "######.........####.........############",
    ],
    "Area11": [
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "........................................",
        "..............####....######............",
        "..n.n.n.......####....######.....b..E...",
        "#########.....####....######....########",
        "#########.....####....######....########",
        "#########.....####....######....########",
    ],
    "Area12": [
        "........................................",
        "........................................",
        "........................................",
        ".............................K..........",
        "...............====.....................",
        "........................................",
        "..........B.................BB..........",
        "....f.....B.......========..BB......f...",
        "###########......................#######",
        "###########......................#######",
        "###########......................#######",
    ],
}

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
    "Medium": ["Area05", "Area06", "Area07", "Area08", "Area13"],
    "Hard": ["Area09", "Area10", "Area11", "Area12"],
}
STAGES = [
    [(5, "Easy"), (1, "Medium")],
    [(2, "Easy"), (4, "Medium"), (1, "Hard")],
    [(1, "Easy"), (2, "Medium"), (5, "Hard")],
]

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
           "1": ("Item/BlockBlue", 0.5), "2": ("Item/BlockRed", 0.5), "3": ("Item/BlockPink", 0.5),
           "4": ("Item/BlockGreen", 0.5), "C": ("Item/RecipeCar", 0.5), "T": ("Item/RecipeTrain", 0.5),
           "M": ("Item/RecipeRocket", 0.5), "Y": ("Item/RecipeRobot", 0.5)}


def make_objects(rows, hints=()):
    objects = []
    for r in range(H):
        for c in range(W):
            if rows[r][c] in OBJECTS:
                template, down = OBJECTS[rows[r][c]]
                # Point objects: the template's origin goes where the point is.
                objects.append({"id": len(objects) + 1, "name": "", "type": template, "point": True,
                                "x": (c + 0.5) * 64, "y": (r + down) * 64, "width": 0, "height": 0,
                                "rotation": 0, "visible": True})
    for r, c, hint in hints:
        objects.append({"id": len(objects) + 1, "name": "Hint_" + hint, "type": "Gimmick/HintTrigger", "point": True,
                        "x": (c + 0.5) * 64, "y": (r + 1) * 64, "width": 0, "height": 0, "rotation": 0,
                        "visible": True,
                        "properties": [{"name": "HintTrigger.hint", "type": "string", "value": hint}]})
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
}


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


def check_jumps(name, rows):
    def ground_top(c):
        for r in range(H):
            if rows[r][c] in "#X":
                return H - r
        return None

    def anything(c):
        return any(rows[r][c] in "#X=B" for r in range(H))

    run = 0
    for c in range(W):
        run = 0 if anything(c) else run + 1
        assert run <= MAX_GAP, "%s: the pit before column %d is wider than a jump" % (name, c + 1)
    last = None
    for c in range(W):
        top = ground_top(c)
        if top is None:
            continue
        if last is not None:
            assert top - last <= MAX_CLIMB, "%s: the ground at column %d rises higher than a jump" % (name, c)
        last = top


def make_map(name, rows):
    check_jumps(name, rows)
    rows = with_pickups(name, rows)
    assert len(rows) == H, name
    for row in rows:
        assert len(row) == W, (name, row)
    floor = [floor_tile(rows, r, c) for r in range(H) for c in range(W)]
    decor = [DECOR.get(rows[r][c], 0) for r in range(H) for c in range(W)]
    objects = make_objects(rows, HINTS.get(name, ()))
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
        "AreaPrefabDatasFirstRun": ["Area/" + name for name in FIRST_RUN]})
    # The point where a first run's hint shows (HINTS).
    write_json(os.path.join(ROOT, "templates", "Gimmick", "HintTrigger.json"), {
        "name": "HintTrigger", "components": [{"type": "HintTrigger"}]})


if __name__ == "__main__":
    main()
