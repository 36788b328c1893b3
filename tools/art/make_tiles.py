#!/usr/bin/env python3
"""Writes tools/art/tiles.svg, the ground tile atlas: 4 x 5 tiles of 64 px.

  Row 0: grass top left, top, top right, single column top
  Row 1: earth left, middle, right, single column
  Row 2: wooden plank left, middle, right, single
  Row 3: brick block, flower, bush, fence
  Row 4: grass top against a wall on its right, against a wall on its left (inner corners)

Every fill is flat colour with its specks kept inside the tile, so that tiles stacked in any
direction meet without a line; edges are drawn on every tile of a side, so a step shows its side
from top to bottom. Render it with
  ./build/src/miro-svg2png tools/art/tiles.svg assets/pictures/tiles/ground.png --tiles 64
"""
import os

T = 64
EARTH = "#a8693a"
EARTH_DARK = "#8d5530"
EARTH_LIGHT = "#bd7e4a"
RIM = "#6e4020"
GRASS_TOP = "#b8f27c"
GRASS = "#6cc444"
GRASS_DARK = "#4c9f30"
GRASS_RIM = "#3f8f27"
STONE = "#b3aaa0"

out = []


def add(s):
    out.append(s)


def specks(x, y, seed):
    """Pebbles and light specks well inside the tile: the same few, moved by the seed."""
    pts = [(14, 16, 4, EARTH_DARK), (44, 12, 3, EARTH_DARK), (30, 38, 5, EARTH_DARK), (52, 46, 3, EARTH_DARK),
           (16, 52, 3, EARTH_DARK), (24, 24, 2, EARTH_LIGHT), (48, 30, 2, EARTH_LIGHT), (38, 54, 2, EARTH_LIGHT)]
    for i, (px, py, r, c) in enumerate(pts):
        dx = ((seed * 7 + i * 5) % 9) - 4
        add('<circle cx="%d" cy="%d" r="%d" fill="%s"/>' % (x + px + dx, y + py, r, c))
    if seed % 2 == 0:
        add('<path d="M%d %d l9 -4 l7 5 l-5 7 l-9 -1 z" fill="%s"/>' % (x + 36, y + 42, STONE))


def earth(x, y, seed, top=0):
    add('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>' % (x, y + top, T, T - top, EARTH))
    specks(x, y, seed)


def grass_band(x, y, round_left=False, round_right=False):
    """The grass on a top tile: a light lip, the blade colour and a scalloped lower edge that
    repeats every 16 px, so neighbouring tops join. An open side gets a rounded corner, with
    nothing drawn outside the curve."""
    r = 12
    d = "M%d %d " % (x, y + 18)
    d += ("V%d q0 -%d %d -%d " % (y + r, r, r, r)) if round_left else "V%d " % y
    d += ("H%d q%d 0 %d %d " % (x + T - r, r, r, r)) if round_right else "H%d " % (x + T)
    d += "V%d z" % (y + 18)
    add('<path d="%s" fill="%s"/>' % (d, GRASS))
    scallops = "".join("q8 10 16 0 " for _ in range(T // 16))
    add('<path d="M%d %d %s v-2 h-%d z" fill="%s"/>' % (x, y + 17, scallops, T, GRASS))
    add('<path d="M%d %d %s" fill="none" stroke="%s" stroke-width="2"/>' % (x, y + 18, scallops, GRASS_DARK))
    l0 = x + (r if round_left else 0)
    l1 = x + T - (r if round_right else 0)
    add('<rect x="%d" y="%d" width="%d" height="5" fill="%s"/>' % (l0, y, l1 - l0, GRASS_TOP))
    if round_left:
        add('<path d="M%d %d q2 -9 %d -9 v5 q-6 0 -7 5 z" fill="%s"/>' % (x + 3, y + r, r - 3, GRASS_TOP))
    if round_right:
        add('<path d="M%d %d q-2 -9 -%d -9 v5 q6 0 7 5 z" fill="%s"/>' % (x + T - 3, y + r, r - 3, GRASS_TOP))
    for bx in range(6, T - 2, 12):
        add('<path d="M%d %d l3 -6 l2 6 z" fill="%s"/>' % (x + bx, y + 12, GRASS_TOP))


def rim_left(x, y, top):
    add('<rect x="%d" y="%d" width="7" height="%d" fill="%s"/>' % (x, y + top, T - top, RIM))


def rim_right(x, y, top):
    add('<rect x="%d" y="%d" width="7" height="%d" fill="%s"/>' % (x + T - 7, y + top, T - top, RIM))


def grass_tile(col, left, right):
    x, y = col * T, 0
    earth(x, y, col, top=12)
    if left:
        rim_left(x, y, 12)
    if right:
        rim_right(x, y, 12)
    grass_band(x, y, left, right)


def earth_tile(col, left, right, row=1, seed=None):
    x, y = col * T, row * T
    earth(x, y, seed if seed is not None else col + 3)
    if left:
        rim_left(x, y, 0)
    if right:
        rim_right(x, y, 0)


def plank_tile(col, left, right):
    x, y = col * T, 2 * T
    x0 = x + (3 if left else 0)
    x1 = x + T - (3 if right else 0)
    rl = 8 if left else 0
    rr = 8 if right else 0
    top, bottom = y + 6, y + 34
    # One outline with the rounded ends drawn as part of it, so no sky shows at the ends.
    d = "M%d %d " % (x0 + rl, top)
    d += "H%d " % (x1 - rr)
    d += ("q%d 0 %d %d V%d q0 %d -%d %d " % (rr, rr, rr, bottom - rr, rr, rr, rr)) if rr else "V%d " % bottom
    d += "H%d " % (x0 + rl)
    d += ("q-%d 0 -%d -%d V%d q0 -%d %d -%d z" % (rl, rl, rl, top + rl, rl, rl, rl)) if rl else "V%d z" % top
    add('<path d="%s" fill="#c98b4a"/>' % d)
    add('<rect x="%d" y="%d" width="%d" height="6" fill="#e8b574"/>' % (x0 + rl, top, (x1 - rr) - (x0 + rl)))
    if rl:
        add('<path d="M%d %d q-%d 0 -%d %d v-%d z" fill="#e8b574"/>' % (x0 + rl, top, rl, rl, 6, 0))
    add('<rect x="%d" y="%d" width="%d" height="5" fill="#9a6330"/>' % (x0 + rl // 2, bottom - 5, (x1 - rr // 2) - (x0 + rl // 2)))
    for nx in (x + 16, x + 48):
        if x0 + 6 < nx < x1 - 6:
            add('<circle cx="%d" cy="%d" r="3" fill="#7a4a22"/>' % (nx, top + 15))
    if not right:
        add('<rect x="%d" y="%d" width="3" height="%d" fill="#9a6330"/>' % (x + T - 2, top, bottom - top))
    # under-shadow
    add('<rect x="%d" y="%d" width="%d" height="3" fill="#000" fill-opacity="0.12"/>' % (x0 + rl, bottom, (x1 - rr) - (x0 + rl)))


def row3():
    y = 3 * T
    add('<rect x="0" y="%d" width="64" height="64" fill="#d7663f"/>' % y)
    add('<path d="M0 %d h64 M0 %d h64 M32 %d v21 M16 %d v21 M48 %d v21 M32 %d v22" stroke="#9c3d22" stroke-width="3"/>'
        % (y + 21, y + 42, y, y + 21, y + 21, y + 42))
    add('<rect x="2" y="%d" width="60" height="60" rx="3" fill="none" stroke="#7a2b18" stroke-width="4"/>' % (y + 2))
    add('<rect x="6" y="%d" width="52" height="3" fill="#f09a78"/>' % (y + 5))
    # flower
    add('<rect x="94" y="%d" width="4" height="34" fill="#3f8f27"/>' % (y + 30))
    add('<path d="M96 %d q-14 -2 -16 -10 q12 0 16 10 z" fill="#4fae32"/>' % (y + 44))
    for cx, cy in ((87, 20), (105, 20), (90, 30), (102, 30), (96, 14)):
        add('<circle cx="%d" cy="%d" r="6" fill="#ff7eb6"/>' % (cx, y + cy))
    add('<circle cx="96" cy="%d" r="5" fill="#ffd23f"/>' % (y + 24))
    # bush
    add('<circle cx="146" cy="%d" r="14" fill="#3f9a2c"/>' % (y + 50))
    add('<circle cx="160" cy="%d" r="20" fill="#4fb534"/>' % (y + 38))
    add('<circle cx="176" cy="%d" r="14" fill="#3f9a2c"/>' % (y + 50))
    add('<rect x="134" y="%d" width="52" height="12" fill="#3f9a2c"/>' % (y + 52))
    add('<circle cx="154" cy="%d" r="5" fill="#7fdc5c"/>' % (y + 32))
    # fence
    add('<rect x="192" y="%d" width="64" height="7" fill="#f0e2c4"/>' % (y + 30))
    add('<rect x="192" y="%d" width="64" height="7" fill="#f0e2c4"/>' % (y + 46))
    for px in (204, 236):
        add('<path d="M%d %d v-42 l6 -6 l6 6 v42 z" fill="#fff6e2" stroke="#c9b48c" stroke-width="2"/>' % (px, y + 64))


def inner_corners():
    y = 4 * T
    # Ground running into a wall on its right or left: the wall's shadow falls on the grass
    # beside it, fading out down the tile.
    for col, wall_right in ((0, True), (1, False)):
        x = col * T
        earth(x, y, 11 + col, top=12)
        grass_band(x, y)
        for i, (w, o) in enumerate(((14, 0.10), (8, 0.10), (4, 0.10))):
            sx = x + T - w if wall_right else x
            add('<rect x="%d" y="%d" width="%d" height="%d" fill="#000" fill-opacity="%s"/>' % (sx, y, w, 26 - i * 4, o))


def main():
    add('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="320" viewBox="0 0 256 320">')
    add('<!-- Written by tools/art/make_tiles.py: edit that and run it again. -->')
    grass_tile(0, True, False)
    grass_tile(1, False, False)
    grass_tile(2, False, True)
    grass_tile(3, True, True)
    earth_tile(0, True, False)
    earth_tile(1, False, False)
    earth_tile(2, False, True)
    earth_tile(3, True, True)
    plank_tile(0, True, False)
    plank_tile(1, False, False)
    plank_tile(2, False, True)
    plank_tile(3, True, True)
    row3()
    inner_corners()
    add('</svg>')
    # The repository to write into: this one, or MIRO_GENERATE_INTO (tools/content/regenerate.sh --check).
    repo = os.environ.get("MIRO_GENERATE_INTO") or os.path.join(os.path.dirname(__file__), "..", "..")
    path = os.path.join(repo, "tools", "art", "tiles.svg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
