#!/usr/bin/env python3
"""Writes the background pictures in assets/pictures/backgrounds/: for each scene a far picture
(NAME.svg, 2048 x 1024: sky, sun or moon, far ridges), and two depth layers drawn over its lower
part, NAME_hills.svg (the lower 70 %) and NAME_front.svg (the lower 50 %). The stage scroller
moves the far picture and slides the layers faster over it (assets/templates/Stage/StageScroll).

Every picture tiles from its right edge to its left: ridges are sums of whole sine periods over
the width, and anything drawn across an edge is drawn again one width over. About the lower
third of each picture is behind the ground; what matters lies between y 300 and 700."""
import math
import os
import random

W, H = 2048, 1024
HILLS_TOP = int(H * 0.3)   # the hills layer covers y 307..1024 of the far picture
FRONT_TOP = int(H * 0.5)   # the front layer covers y 512..1024
# The repository to write into: this one, or MIRO_GENERATE_INTO (tools/content/regenerate.sh --check).
REPO = os.environ.get("MIRO_GENERATE_INTO") or os.path.join(os.path.dirname(__file__), "..", "..")
OUT = os.path.join(REPO, "assets", "pictures", "backgrounds")


class Svg:
    def __init__(self, h):
        self.h = h
        self.parts = []
        self.defs = []

    def add(self, s):
        self.parts.append(s)

    def wrapped(self, x, half_width, make):
        """Draws make(x) and, near an edge, make(x ± W) so the picture tiles."""
        self.add(make(x))
        if x - half_width < 0:
            self.add(make(x + W))
        if x + half_width > W:
            self.add(make(x - W))

    def write(self, name):
        os.makedirs(OUT, exist_ok=True)
        with open(os.path.join(OUT, name), "w") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
                    % (W, self.h, W, self.h))
            f.write("<!-- Written by tools/art/make_backgrounds.py: edit that and run it again. -->\n")
            if self.defs:
                f.write("<defs>\n" + "\n".join(self.defs) + "\n</defs>\n")
            f.write("\n".join(self.parts) + "\n</svg>\n")


def ridge(base, waves, top=0, step=8):
    """A closed path: a periodic ridge line at height base + waves, filled down to the bottom."""
    pts = []
    for x in range(0, W + step, step):
        y = base + sum(a * math.sin(2 * math.pi * k * x / W + p) for a, k, p in waves)
        pts.append((x, y - top))
    d = "M0 %d L" % (H - top + 2) + " L".join("%.1f %.1f" % p for p in pts) + " L%d %d Z" % (W, H - top + 2)
    return d, pts


def height_at(pts, x):
    x %= W
    i = min(int(x // 8), len(pts) - 2)
    (x0, y0), (x1, y1) = pts[i], pts[i + 1]
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0)


def gradient(svg, gid, stops, y0=0, y1=H):
    svg.defs.append('<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="0" y1="%d" x2="0" y2="%d">%s</linearGradient>'
                    % (gid, y0, y1, "".join('<stop offset="%s" stop-color="%s"/>' % s for s in stops)))


def cloud(x, y, s, color, opacity):
    blobs = [(-60, 10, 38), (-20, -12, 48), (30, -4, 42), (70, 12, 30), (0, 18, 40)]
    return "".join('<ellipse cx="%.0f" cy="%.0f" rx="%.0f" ry="%.0f" fill="%s" fill-opacity="%s"/>'
                   % (x + dx * s, y + dy * s, r * s * 1.3, r * s, color, opacity) for dx, dy, r in blobs)


def round_tree(x, ground, s, leaf, dark, trunk):
    return ('<rect x="%.0f" y="%.0f" width="%.0f" height="%.0f" fill="%s"/>' % (x - 5 * s, ground - 40 * s, 10 * s, 42 * s, trunk)
            + '<circle cx="%.0f" cy="%.0f" r="%.0f" fill="%s"/>' % (x, ground - 62 * s, 34 * s, dark)
            + '<circle cx="%.0f" cy="%.0f" r="%.0f" fill="%s"/>' % (x - 4 * s, ground - 68 * s, 28 * s, leaf)
            + '<circle cx="%.0f" cy="%.0f" r="%.0f" fill="#ffffff" fill-opacity="0.18"/>' % (x - 12 * s, ground - 78 * s, 10 * s))


def pine(x, ground, s, color):
    return ('<path d="M%.0f %.0f l%.0f %.0f h%.0f z M%.0f %.0f l%.0f %.0f h%.0f z" fill="%s"/>'
            % (x, ground - 120 * s, 34 * s, 70 * s, -68 * s, x, ground - 80 * s, 42 * s, 80 * s, -84 * s, color)
            + '<rect x="%.0f" y="%.0f" width="%.0f" height="%.0f" fill="%s"/>' % (x - 5 * s, ground - 4 * s, 10 * s, 8 * s, color))


def house(x, ground, w, h, wall, roof, window, lit, rng):
    """A house standing on the ground line: walls, a pitched roof, a chimney and windows, some lit."""
    s = '<rect x="%.0f" y="%.0f" width="%.0f" height="%.0f" fill="%s"/>' % (x - w / 2, ground - h, w, h + 40, wall)
    s += '<path d="M%.0f %.0f L%.0f %.0f L%.0f %.0f Z" fill="%s"/>' % (x - w / 2 - 8, ground - h, x, ground - h - w * 0.45, x + w / 2 + 8, ground - h, roof)
    s += '<rect x="%.0f" y="%.0f" width="12" height="26" fill="%s"/>' % (x + w * 0.18, ground - h - w * 0.38, roof)
    cols = max(1, int(w // 34))
    rows = max(1, int(h // 40))
    for r in range(rows):
        for c in range(cols):
            wx = x - w / 2 + (c + 0.5) * w / cols - 8
            wy = ground - h + 12 + r * 40
            on = rng.random() < lit
            s += '<rect x="%.0f" y="%.0f" width="16" height="18" rx="2" fill="%s"/>' % (wx, wy, window if on else roof)
            if on:
                s += '<rect x="%.0f" y="%.0f" width="16" height="2" fill="%s"/>' % (wx, wy + 8, wall)
    return s


def meadow():
    rng = random.Random(3)
    far = Svg(H)
    gradient(far, "sky", [("0", "#5fb4f5"), ("0.45", "#9fd6ff"), ("0.7", "#dff3ff"), ("1", "#eef9ff")])
    far.add('<rect width="%d" height="%d" fill="url(#sky)"/>' % (W, H))
    for r, o in ((190, 0.10), (130, 0.16), (95, 0.25)):
        far.add('<circle cx="1540" cy="170" r="%d" fill="#fff6c8" fill-opacity="%s"/>' % (r, o))
    far.add('<circle cx="1540" cy="170" r="66" fill="#fff3b0"/>')
    for x, y, s in ((240, 150, 1.2), (760, 250, 0.8), (1150, 120, 1.0), (1880, 300, 0.9), (460, 360, 0.6)):
        far.wrapped(x, 140 * s, lambda xx, y=y, s=s: cloud(xx, y, s, "#ffffff", 0.92))
    d, _ = ridge(470, [(40, 3, 0.4), (28, 7, 1.3), (12, 13, 2.0)])
    far.add('<path d="%s" fill="#b9d3ee"/>' % d)
    d, _ = ridge(540, [(30, 4, 2.2), (20, 9, 0.3), (8, 17, 1.1)])
    far.add('<path d="%s" fill="#9fc3e4"/>' % d)
    far.write("meadow.svg")

    hills = Svg(H - HILLS_TOP)
    d, back = ridge(560, [(40, 2, 0.1), (26, 5, 1.7), (10, 11, 0.6)], HILLS_TOP)
    hills.add('<path d="%s" fill="#9ad874"/>' % d)
    for x in range(60, W, 150):
        x += rng.randint(-30, 30)
        g = height_at(back, x) + 6
        hills.wrapped(x, 40, lambda xx, g=g: round_tree(xx, g, 0.6, "#6fc04e", "#5aa83f", "#7b5a3a"))
    d, mid = ridge(620, [(34, 3, 2.6), (18, 8, 0.9), (7, 15, 2.2)], HILLS_TOP)
    hills.add('<path d="%s" fill="#7cc95b"/>' % d)
    for i in range(0, W, 8):
        if (i // 8) % 5 == 0:
            y = height_at(mid, i)
            hills.add('<path d="M%d %.0f l3 -9 l3 9 z" fill="#a8e07f"/>' % (i, y + 2))
    hills.write("meadow_hills.svg")

    front = Svg(H - FRONT_TOP)
    d, near = ridge(690, [(30, 2, 1.0), (16, 6, 2.4), (6, 12, 0.2)], FRONT_TOP)
    for x in (180, 610, 1020, 1400, 1850):
        g = height_at(near, x) + 20
        front.wrapped(x, 70, lambda xx, g=g: round_tree(xx, g, 1.1, "#4fae3a", "#3f962e", "#6b4a2a"))
    front.add('<path d="%s" fill="#5cb443"/>' % d)
    for x in range(40, W, 90):
        y = height_at(near, x)
        front.wrapped(x, 30, lambda xx, y=y: '<ellipse cx="%d" cy="%.0f" rx="26" ry="15" fill="#4aa236"/>' % (xx, y + 2)
                     + '<ellipse cx="%d" cy="%.0f" rx="12" ry="6" fill="#7fd05f"/>' % (xx - 6, y - 5))
    front.write("meadow_front.svg")


def sunset():
    rng = random.Random(5)
    far = Svg(H)
    gradient(far, "sky", [("0", "#6a4c9c"), ("0.3", "#e0708a"), ("0.55", "#ffa968"), ("0.7", "#ffd891"), ("1", "#ffe9b8")])
    far.add('<rect width="%d" height="%d" fill="url(#sky)"/>' % (W, H))
    for r, o in ((260, 0.10), (180, 0.16), (130, 0.3)):
        far.add('<circle cx="980" cy="520" r="%d" fill="#ffe7a0" fill-opacity="%s"/>' % (r, o))
    far.add('<circle cx="980" cy="520" r="100" fill="#fff0b8"/>')
    for x, y, w in ((300, 200, 420), (900, 300, 360), (1500, 180, 520), (1900, 340, 300), (620, 420, 260)):
        far.wrapped(x, w / 2 + 20, lambda xx, y=y, w=w: '<rect x="%.0f" y="%d" width="%d" height="18" rx="9" fill="#ffb38a" fill-opacity="0.75"/>'
                    % (xx - w / 2, y, w) + '<rect x="%.0f" y="%d" width="%d" height="10" rx="5" fill="#c86a8a" fill-opacity="0.6"/>'
                    % (xx - w / 2 + 40, y + 16, w - 80))
    d, _ = ridge(520, [(50, 2, 0.9), (30, 5, 2.1), (14, 11, 0.4)])
    far.add('<path d="%s" fill="#b07090"/>' % d)
    far.write("sunset.svg")

    hills = Svg(H - HILLS_TOP)
    d, back = ridge(590, [(36, 3, 1.4), (20, 7, 0.2), (9, 13, 2.8)], HILLS_TOP)
    hills.add('<path d="%s" fill="#8e4f74"/>' % d)
    for x in range(40, W, 110):
        x += rng.randint(-25, 25)
        g = height_at(back, x) + 8
        hills.wrapped(x, 30, lambda xx, g=g: pine(xx, g, 0.55, "#74405f"))
    hills.write("sunset_hills.svg")

    front = Svg(H - FRONT_TOP)
    d, near = ridge(680, [(28, 2, 2.0), (18, 5, 0.7), (6, 14, 1.5)], FRONT_TOP)
    for x in range(70, W, 170):
        x += rng.randint(-40, 40)
        g = height_at(near, x) + 16
        front.wrapped(x, 45, lambda xx, g=g: pine(xx, g, 1.0, "#4b2640"))
    front.add('<path d="%s" fill="#5a2e4c"/>' % d)
    front.write("sunset_front.svg")


def crescent(cx, cy, R, r, ox, oy):
    """The lit part of a crescent moon: inside the disc of radius R and outside the bite of
    radius r centred (ox, oy) from it, as one path of two arcs."""
    # Where the two circles cross.
    d = math.hypot(ox, oy)
    a = (R * R - r * r + d * d) / (2 * d)
    h = math.sqrt(max(R * R - a * a, 0))
    ux, uy = ox / d, oy / d
    px, py = a * ux, a * uy
    p1 = (cx + px - h * uy, cy + py + h * ux)
    p2 = (cx + px + h * uy, cy + py - h * ux)
    return ('M%.1f %.1f A%d %d 0 1 1 %.1f %.1f A%d %d 0 0 0 %.1f %.1f Z'
            % (p1[0], p1[1], R, R, p2[0], p2[1], r, r, p1[0], p1[1]))


def night():
    rng = random.Random(8)
    far = Svg(H)
    gradient(far, "sky", [("0", "#0b1233"), ("0.45", "#1a2d62"), ("0.7", "#2f5391"), ("1", "#3f6aa6")])
    far.add('<rect width="%d" height="%d" fill="url(#sky)"/>' % (W, H))
    for _ in range(90):
        x, y = rng.randint(4, W - 4), rng.randint(10, 520)
        r = rng.choice((1.5, 2, 2, 3))
        far.add('<circle cx="%d" cy="%d" r="%s" fill="#fffbe0" fill-opacity="%.2f"/>' % (x, y, r, rng.uniform(0.5, 1)))
    for r, o in ((170, 0.06), (120, 0.10), (90, 0.14)):
        far.add('<circle cx="1600" cy="190" r="%d" fill="#fff4c8" fill-opacity="%s"/>' % (r, o))
    far.add('<path d="%s" fill="#fff1c0"/>' % crescent(1600, 190, 72, 64, 34, -22))
    for x, y, s in ((420, 300, 0.9), (1180, 220, 1.1)):
        far.wrapped(x, 150 * s, lambda xx, y=y, s=s: cloud(xx, y, s, "#3a5590", 0.55))
    d, _ = ridge(520, [(44, 2, 1.9), (26, 6, 0.5), (10, 12, 2.5)])
    far.add('<path d="%s" fill="#1f3760"/>' % d)
    far.write("night.svg")

    hills = Svg(H - HILLS_TOP)
    d, back = ridge(600, [(24, 2, 0.6), (12, 5, 2.0)], HILLS_TOP)
    x = 30
    while x < W - 30:
        w = rng.randint(70, 120)
        h = rng.randint(60, 120)
        g = height_at(back, x) + 30
        hills.wrapped(x, w / 2 + 10, lambda xx, g=g, w=w, h=h, seed=x: house(xx, g, w, h, "#2a4272", "#1d3157", "#ffd774", 0.45, random.Random(seed)))
        x += w + rng.randint(20, 90)
    hills.add('<path d="%s" fill="#1b2f55"/>' % d)
    hills.write("night_hills.svg")

    front = Svg(H - FRONT_TOP)
    d, near = ridge(690, [(20, 3, 1.1), (10, 7, 0.3)], FRONT_TOP)
    x = 80
    while x < W - 60:
        g = height_at(near, x) + 30
        if rng.random() < 0.55:
            w, h = rng.randint(110, 160), rng.randint(90, 140)
            front.wrapped(x, w / 2 + 10, lambda xx, g=g, w=w, h=h, seed=x: house(xx, g, w, h, "#1a2a4c", "#121d38", "#ffcf5c", 0.5, random.Random(seed)))
            x += w + rng.randint(60, 160)
        else:
            front.wrapped(x, 45, lambda xx, g=g: pine(xx, g, 0.9, "#142340"))
            x += rng.randint(90, 160)
    front.add('<path d="%s" fill="#13213e"/>' % d)
    for x in range(150, W, 420):
        g = height_at(near, x) + 6
        front.wrapped(x, 30, lambda xx, g=g: '<rect x="%d" y="%.0f" width="6" height="110" fill="#0c1428"/>' % (xx - 3, g - 110)
                      + '<circle cx="%d" cy="%.0f" r="30" fill="#ffe28a" fill-opacity="0.18"/>' % (xx, g - 112)
                      + '<circle cx="%d" cy="%.0f" r="9" fill="#ffe9a8"/>' % (xx, g - 112))
    front.write("night_front.svg")


def palm(x, ground, s, lean, trunk, leaf, dark):
    """A palm tree standing at x on the ground line: a curved, ringed trunk leaning by `lean`
    and a crown of fronds."""
    top = (x + lean * 60 * s, ground - 150 * s)
    mid = (x + lean * 10 * s, ground - 80 * s)
    d = "M%.0f %.0f Q%.0f %.0f %.0f %.0f" % (x, ground + 4, mid[0], mid[1], top[0], top[1])
    out = ('<path d="%s" fill="none" stroke="%s" stroke-width="%.0f" stroke-linecap="round"/>' % (d, trunk, 14 * s)
           + '<path d="%s" fill="none" stroke="#5a3a1a" stroke-opacity="0.25" stroke-width="%.0f" stroke-dasharray="%.0f %.0f"/>'
           % (d, 14 * s, 3 * s, 11 * s))
    for angle, length, color in ((-160, 70, dark), (-20, 70, dark), (-125, 78, leaf), (-55, 78, leaf),
                                 (-95, 60, leaf), (180, 60, leaf), (0, 60, leaf)):
        a = math.radians(angle)
        ex, ey = top[0] + math.cos(a) * length * s, top[1] + math.sin(a) * length * s + 18 * s
        cx, cy = top[0] + math.cos(a) * length * 0.5 * s, top[1] + math.sin(a) * length * 0.5 * s - 16 * s
        out += ('<path d="M%.0f %.0f Q%.0f %.0f %.0f %.0f Q%.0f %.0f %.0f %.0f Z" fill="%s"/>'
                % (top[0], top[1], cx, cy - 10 * s, ex, ey, cx, cy + 12 * s, top[0], top[1] + 6 * s, color))
    out += '<circle cx="%.0f" cy="%.0f" r="%.0f" fill="#7a5424"/>' % (top[0] - 6 * s, top[1] + 8 * s, 7 * s)
    out += '<circle cx="%.0f" cy="%.0f" r="%.0f" fill="#7a5424"/>' % (top[0] + 6 * s, top[1] + 10 * s, 7 * s)
    return out


def beach():
    rng = random.Random(11)
    far = Svg(H)
    gradient(far, "sky", [("0", "#4fb6f7"), ("0.35", "#8ed6ff"), ("0.52", "#d6f3ff"), ("0.56", "#fff6e0")])
    far.add('<rect width="%d" height="%d" fill="url(#sky)"/>' % (W, H))
    for r, o in ((200, 0.10), (140, 0.16), (100, 0.26)):
        far.add('<circle cx="420" cy="200" r="%d" fill="#fff8d0" fill-opacity="%s"/>' % (r, o))
    far.add('<circle cx="420" cy="200" r="70" fill="#fff4b0"/>')
    for x, y, sc in ((900, 170, 1.1), (1420, 260, 0.8), (1800, 130, 1.0), (160, 330, 0.7)):
        far.wrapped(x, 150 * sc, lambda xx, y=y, sc=sc: cloud(xx, y, sc, "#ffffff", 0.95))
    # The sea to the horizon, a far island with its palms, and the light on the waves.
    gradient(far, "sea", [("0", "#3cc3df"), ("0.4", "#22a6cf"), ("1", "#137fae")], 560, H)
    d, isle = ridge(560, [(26, 3, 0.8), (14, 7, 2.1)])
    far.add('<path d="M1180 568 Q1260 500 1360 520 Q1440 512 1500 568 Z" fill="#6ab6a0"/>')
    far.add(palm(1300, 522, 0.45, 0.4, "#5f8f78", "#4f9c7e", "#3f8a6e"))
    far.add(palm(1380, 520, 0.38, -0.5, "#5f8f78", "#4f9c7e", "#3f8a6e"))
    far.add('<rect x="0" y="560" width="%d" height="%d" fill="url(#sea)"/>' % (W, H - 560))
    far.add('<rect x="0" y="558" width="%d" height="4" fill="#e8fbff" fill-opacity="0.8"/>' % W)
    for i in range(70):
        x, y = rng.randint(0, W - 60), rng.randint(580, 760)
        w = rng.randint(18, 50)
        far.add('<rect x="%d" y="%d" width="%d" height="3" rx="1.5" fill="#ffffff" fill-opacity="%.2f"/>'
                % (x, y, w, rng.uniform(0.35, 0.75)))
    far.write("beach.svg")

    hills = Svg(H - HILLS_TOP)
    d, back = ridge(640, [(22, 2, 0.4), (14, 5, 1.9), (6, 11, 0.8)], HILLS_TOP)
    # The foam where the sea meets the sand, then the dunes.
    foam, _ = ridge(628, [(22, 2, 0.4), (14, 5, 1.9), (6, 11, 0.8)], HILLS_TOP)
    hills.add('<path d="%s" fill="#ffffff" fill-opacity="0.85"/>' % foam)
    hills.add('<path d="%s" fill="#f7dfa6"/>' % d)
    for x in range(80, W, 230):
        x += rng.randint(-40, 40)
        g = height_at(back, x) + 10
        hills.wrapped(x, 70, lambda xx, g=g, lean=rng.choice((-0.6, 0.5, 0.8)):
                      palm(xx, g, 0.7, lean, "#b98a52", "#5cc46a", "#3f9f52"))
    for x in range(30, W, 70):
        y = height_at(back, x)
        hills.wrapped(x, 12, lambda xx, y=y: '<path d="M%d %.0f l4 -14 l3 14 l5 -10 l2 10 z" fill="#d9bd7a"/>' % (xx, y + 8))
    hills.write("beach_hills.svg")

    front = Svg(H - FRONT_TOP)
    d, near = ridge(720, [(24, 2, 2.2), (12, 6, 0.6), (5, 13, 1.7)], FRONT_TOP)
    for x in (150, 760, 1320, 1760):
        g = height_at(near, x) + 24
        front.wrapped(x, 110, lambda xx, g=g, lean=rng.choice((-0.7, 0.6)):
                      palm(xx, g, 1.25, lean, "#a8743f", "#4fb45e", "#358f45"))
    front.add('<path d="%s" fill="#efcc86"/>' % d)
    # An umbrella and shells on the sand.
    for x in (480, 1560):
        g = height_at(near, x) + 6
        front.wrapped(x, 90, lambda xx, g=g: (
            '<rect x="%d" y="%.0f" width="6" height="120" fill="#8a6a4a"/>' % (xx - 3, g - 116)
            + '<path d="M%d %.0f Q%d %.0f %d %.0f Z" fill="#ff6f8f"/>' % (xx - 80, g - 100, xx, g - 190, xx + 80, g - 100)
            + '<path d="M%d %.0f Q%d %.0f %d %.0f Z" fill="#ffffff"/>' % (xx - 28, g - 104, xx, g - 176, xx + 28, g - 104)))
    for x in range(90, W, 260):
        y = height_at(near, x) + 30
        front.wrapped(x, 20, lambda xx, y=y: '<path d="M%d %.0f l6 -16 l6 16 l-6 -4 z" fill="#ff9f7a"/>' % (xx, y)
                      + '<circle cx="%d" cy="%.0f" r="7" fill="#fff0d8"/>' % (xx + 40, y + 6))
    front.write("beach_front.svg")


if __name__ == "__main__":
    meadow()
    sunset()
    night()
    beach()
