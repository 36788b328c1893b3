#!/usr/bin/env python3
"""Writes the pictures of the newer things in the areas: the hopping slime, the swooping bird,
the walking beetle, the spring, the moving platform and the saw. Each is drawn in parts (the
pieces its animation pack moves: assets/pictures/enemies/<name>_<part>.svg) and whole, as it
stands at rest (<name>.svg: for its defeat effect and for the level designer's eye). Drawn in
the game's toy style: flat colours with a soft gradient, a dark outline of the colour's own
hue, a highlight, round eyes.

A part is drawn in its own box (pixels, 100 to a world unit) with the point it turns about
(its pivot, 0 to 1 from the box's bottom left as the animation packs have it); the whole
picture puts every part at its place in the pose at rest. tools/content/make_characters.py
writes the animation packs from the same sizes, pivots and places (PARTS below)."""
import math
import os

# The repository to write into: this one, or MIRO_GENERATE_INTO (tools/content/regenerate.sh --check).
REPO = os.environ.get("MIRO_GENERATE_INTO") or os.path.join(os.path.dirname(__file__), "..", "..")
OUT = os.path.join(REPO, "assets", "pictures", "enemies")
PX = 100  # pixels to a world unit


def svg(w, h, body, comment):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '  <!-- %s Written by tools/art/make_critters.py: edit that and run it again. -->\n%s\n</svg>\n'
            % (w, h, w, h, comment, body))


def grad(gid, top, bottom, y0, y1):
    return ('<defs><linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="0" y1="%d" x2="0" y2="%d">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient></defs>'
            % (gid, y0, y1, top, bottom))


def eye(cx, cy, r, look=(-1, 0), ink="#1f1630"):
    """A round eye looking (dx, dy): white, a pupil towards the look, a shine."""
    px, py = cx + look[0] * r * 0.3, cy + look[1] * r * 0.3
    return ('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#ffffff" stroke="%s" stroke-width="3"/>'
            '<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s"/>'
            '<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#ffffff"/>'
            % (cx, cy, r, ink, px, py, r * 0.55, ink, px - r * 0.2, py - r * 0.25, r * 0.2))


# ---- the parts: (size in units, pivot, place at rest relative to the object's origin, order) ----
# The origin of a ground thing is the middle of its feet; of the bird, the middle of its body.

PARTS = {
    "hopper": {
        "feet": ([0.8, 0.22], [0.5, 0.2], [0, 0.05], 0),
        "body": ([0.92, 0.74], [0.5, 0.0], [0, 0.06], 1),
    },
    "bird": {
        "tail": ([0.36, 0.3], [0.1, 0.5], [0.3, 0.06], 0),
        "wingB": ([0.46, 0.34], [0.2, 0.3], [0.06, 0.12], 1),
        "body": ([0.86, 0.7], [0.5, 0.5], [0, 0], 2),
        "wingF": ([0.5, 0.36], [0.2, 0.3], [0.1, 0.04], 3),
    },
    "beetle": {
        "legB": ([0.14, 0.22], [0.5, 0.9], [0.2, 0.2], 0),
        "legM": ([0.14, 0.22], [0.5, 0.9], [0.0, 0.2], 1),
        "legF": ([0.14, 0.22], [0.5, 0.9], [-0.2, 0.2], 2),
        "head": ([0.38, 0.36], [0.8, 0.4], [-0.34, 0.24], 3),
        "shell": ([0.8, 0.56], [0.5, 0.0], [0.04, 0.1], 4),
    },
    # A cell high: it stands in a dip of the ground with its pad level with the ground's top.
    "spring": {
        "base": ([1.0, 0.16], [0.5, 0.0], [0, 0], 0),
        "coil": ([0.62, 0.7], [0.5, 0.0], [0, 0.12], 1),
        "pad": ([0.96, 0.2], [0.5, 0.0], [0, 0.8], 2),
    },
    "saw": {
        "blade": ([1.2, 1.2], [0.5, 0.5], [0, 0], 0),
    },
}


def hopper_parts():
    w, h = 92, 74
    body = (grad("hb", "#7ff0b4", "#2fae74", 0, h)
            + '<path d="M5 70 Q0 24 46 8 Q92 24 87 70 Q46 76 5 70 Z" fill="url(#hb)" stroke="#155a3c" '
              'stroke-width="5" stroke-linejoin="round"/>'
            # two eye bumps on top, a frog's
            + '<circle cx="28" cy="16" r="13" fill="#6fe2a6" stroke="#155a3c" stroke-width="4"/>'
            + '<circle cx="60" cy="16" r="13" fill="#6fe2a6" stroke="#155a3c" stroke-width="4"/>'
            + eye(28, 16, 9, (-1, 0.2)) + eye(60, 16, 9, (-1, 0.2))
            + '<ellipse cx="26" cy="34" rx="9" ry="5" fill="#d6ffe9" opacity="0.7"/>'
            + '<path d="M30 50 Q44 60 58 50" fill="none" stroke="#123d2a" stroke-width="4" stroke-linecap="round"/>'
            + '<ellipse cx="20" cy="50" rx="7" ry="4" fill="#ff8fb0" opacity="0.75"/>'
            + '<ellipse cx="70" cy="50" rx="7" ry="4" fill="#ff8fb0" opacity="0.75"/>')
    feet = ('<ellipse cx="18" cy="12" rx="16" ry="8" fill="#249062" stroke="#155a3c" stroke-width="4"/>'
            '<ellipse cx="62" cy="12" rx="16" ry="8" fill="#249062" stroke="#155a3c" stroke-width="4"/>')
    return {"body": (w, h, body), "feet": (80, 22, feet)}


def bird_parts():
    body = (grad("bb", "#ffb05c", "#e8573a", 0, 70)
            + '<path d="M12 36 Q12 6 46 6 Q80 8 82 38 Q82 66 46 66 Q12 66 12 36 Z" fill="url(#bb)" '
              'stroke="#8a2a18" stroke-width="5" stroke-linejoin="round"/>'
            + '<path d="M18 44 Q30 62 52 60 Q40 50 38 38 Q26 44 18 44 Z" fill="#ffe6c2"/>'
            # the beak, pointing left, and a tuft on the head
            + '<path d="M14 30 L0 36 L14 42 Z" fill="#ffd23f" stroke="#8a5a10" stroke-width="3" stroke-linejoin="round"/>'
            + '<path d="M44 8 Q40 0 50 2 Q46 4 50 8" fill="#e8573a" stroke="#8a2a18" stroke-width="3"/>'
            + eye(30, 26, 8, (-1, 0))
            + '<path d="M22 18 L36 22" stroke="#5a1a10" stroke-width="4" stroke-linecap="round"/>'
            + '<ellipse cx="58" cy="18" rx="10" ry="5" fill="#ffe0b0" opacity="0.6"/>')
    wing = lambda light, dark: ('<path d="M4 22 Q14 2 44 4 Q40 20 30 26 Q18 32 4 22 Z" fill="%s" stroke="%s" '
                                'stroke-width="4" stroke-linejoin="round"/>'
                                '<path d="M18 20 Q28 14 38 10" fill="none" stroke="%s" stroke-width="3" '
                                'stroke-linecap="round"/>' % (light, dark, dark))
    tail = ('<path d="M2 14 L30 2 L26 12 L34 14 L26 18 L30 28 Z" fill="#d9482e" stroke="#8a2a18" '
            'stroke-width="3.5" stroke-linejoin="round"/>')
    return {"body": (86, 70, body), "wingB": (46, 34, wing("#c9432c", "#7a2414")),
            "wingF": (50, 36, wing("#ff9a4a", "#8a2a18")), "tail": (36, 30, tail)}


def beetle_parts():
    shell = (grad("sb", "#ff6a5a", "#c42a2a", 0, 56)
             + '<path d="M4 54 Q4 6 40 4 Q76 6 76 54 Z" fill="url(#sb)" stroke="#5e1212" stroke-width="5" '
               'stroke-linejoin="round"/>'
             + '<path d="M40 6 L40 54" stroke="#5e1212" stroke-width="4"/>'
             + "".join('<circle cx="%d" cy="%d" r="%d" fill="#2a1414"/>' % c
                       for c in ((22, 24, 7), (58, 22, 6), (18, 42, 5), (62, 42, 6), (40, 16, 0)))
             + '<ellipse cx="26" cy="12" rx="10" ry="4" fill="#ffd0c8" opacity="0.7"/>')
    head = ('<path d="M36 8 Q14 4 6 18 Q4 32 20 34 Q32 34 36 26 Z" fill="#2f2a3a" stroke="#15121c" '
            'stroke-width="4" stroke-linejoin="round"/>'
            + '<path d="M22 8 Q16 0 8 2 M30 8 Q28 0 22 -2" fill="none" stroke="#15121c" stroke-width="3" '
              'stroke-linecap="round" transform="translate(0 4)"/>'
            + eye(16, 20, 6, (-1, 0.1)))
    leg = ('<path d="M7 2 L7 16 Q7 20 3 20" fill="none" stroke="#15121c" stroke-width="5" '
           'stroke-linecap="round" stroke-linejoin="round"/>')
    return {"shell": (80, 56, shell), "head": (38, 36, head),
            "legF": (14, 22, leg), "legM": (14, 22, leg), "legB": (14, 22, leg)}


def spring_parts():
    base = ('<rect x="3" y="3" width="94" height="11" rx="5" fill="#7b8494" stroke="#2e3440" stroke-width="4"/>'
            '<rect x="10" y="5" width="30" height="3" rx="1.5" fill="#c9d0da"/>')
    zig = "M10 66 " + " ".join("L%d %d" % (52 if i % 2 == 0 else 10, 66 - (i + 1) * 6) for i in range(10))
    coil = ('<path d="%s" fill="none" stroke="#2e3440" stroke-width="9" stroke-linecap="round" '
            'stroke-linejoin="round"/>'
            '<path d="%s" fill="none" stroke="#ffd23f" stroke-width="5" stroke-linecap="round" '
            'stroke-linejoin="round"/>' % (zig, zig))
    pad = (grad("pb", "#ff7a8a", "#e03a55", 0, 20)
           + '<rect x="3" y="3" width="90" height="15" rx="7" fill="url(#pb)" stroke="#7a1428" stroke-width="4"/>'
           + '<rect x="12" y="5" width="40" height="4" rx="2" fill="#ffd0d8"/>'
           + '<path d="M48 6 l2.6 5.2 5.8 0.8 -4.2 4 1 5.8 -5.2 -2.8 -5.2 2.8 1 -5.8 -4.2 -4 5.8 -0.8 z" '
             'fill="#fff3b0" transform="translate(0 -3) scale(1 0.8)"/>')
    return {"base": (100, 16, base), "coil": (62, 70, coil), "pad": (96, 20, pad)}


def saw_parts():
    cx = cy = 60
    teeth = []
    for i in range(16):
        a0 = 2 * math.pi * i / 16
        a1 = a0 + 2 * math.pi / 16 * 0.55
        a2 = a0 + 2 * math.pi / 16
        teeth.append("L%.1f %.1f L%.1f %.1f L%.1f %.1f" % (
            cx + 46 * math.cos(a0), cy + 46 * math.sin(a0), cx + 58 * math.cos(a1), cy + 58 * math.sin(a1),
            cx + 46 * math.cos(a2), cy + 46 * math.sin(a2)))
    outline = "M%.1f %.1f " % (cx + 46, cy) + " ".join(teeth) + " Z"
    blade = ('<defs><radialGradient id="sw" cx="60" cy="60" r="56" gradientUnits="userSpaceOnUse">'
             '<stop offset="0" stop-color="#f4f7fb"/><stop offset="1" stop-color="#9aa6b6"/></radialGradient></defs>'
             '<path d="%s" fill="url(#sw)" stroke="#2e3440" stroke-width="4" stroke-linejoin="round"/>'
             '<circle cx="60" cy="60" r="30" fill="none" stroke="#c7d0dc" stroke-width="3"/>'
             '<circle cx="60" cy="60" r="16" fill="#ff8a3c" stroke="#7a3410" stroke-width="4"/>'
             '<circle cx="60" cy="60" r="5" fill="#7a3410"/>'
             '<path d="M34 40 Q40 30 52 26" fill="none" stroke="#ffffff" stroke-width="4" stroke-linecap="round" '
             'opacity="0.8"/>' % outline)
    return {"blade": (120, 120, blade)}


def platform_picture():
    """The moving platform: a sky-blue toy plank riding on a little cloud, 3 x 0.7 units."""
    w, h = 300, 72
    body = (grad("mp", "#8fd8ff", "#3f9ee0", 0, 30)
            + "".join('<ellipse cx="%d" cy="%d" rx="%d" ry="%d" fill="#ffffff" stroke="#9cc3e0" stroke-width="3"/>'
                      % c for c in ((55, 44, 46, 22), (120, 52, 50, 17), (185, 50, 50, 19), (248, 44, 46, 22)))
            + '<rect x="4" y="4" width="292" height="30" rx="12" fill="url(#mp)" stroke="#1d4f7a" stroke-width="5"/>'
            + '<rect x="18" y="9" width="120" height="6" rx="3" fill="#d8f2ff"/>'
            + "".join('<circle cx="%d" cy="20" r="4" fill="#1d4f7a"/>' % x for x in (30, 150, 270)))
    return svg(w, h, body, "The moving platform: a toy plank on a cloud.")


def whole_box(name):
    """The box round the thing at rest: (left, bottom, right, top) in units from its origin."""
    layout = PARTS[name]
    minx = min(place[0] - size[0] * pivot[0] for size, pivot, place, _ in layout.values())
    maxx = max(place[0] + size[0] * (1 - pivot[0]) for size, pivot, place, _ in layout.values())
    miny = min(place[1] - size[1] * pivot[1] for size, pivot, place, _ in layout.values())
    maxy = max(place[1] + size[1] * (1 - pivot[1]) for size, pivot, place, _ in layout.values())
    return minx, miny, maxx, maxy


def whole(name, parts):
    """The thing at rest: every part put at its place."""
    layout = PARTS[name]
    minx, miny, maxx, maxy = whole_box(name)
    W, H = round((maxx - minx) * PX), round((maxy - miny) * PX)
    body = ""
    for part, (size, pivot, place, _) in sorted(layout.items(), key=lambda kv: kv[1][3]):
        pw, ph, inner = parts[part]
        left = (place[0] - size[0] * pivot[0] - minx) * PX
        top = (maxy - (place[1] + size[1] * (1 - pivot[1]))) * PX
        # Gradient ids are made unique per part inside the one file.
        inner = inner.replace('id="', 'id="%s-' % part).replace("url(#", "url(#%s-" % part)
        body += '<g transform="translate(%.1f %.1f) scale(%.4f %.4f)">%s</g>\n' % (
            left, top, size[0] * PX / pw, size[1] * PX / ph, inner)
    return svg(W, H, body, "%s at rest, all its parts." % name), (minx, miny, maxx, maxy)


def write(name, text):
    with open(os.path.join(OUT, name), "w") as f:
        f.write(text)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, make in (("hopper", hopper_parts), ("bird", bird_parts), ("beetle", beetle_parts),
                       ("spring", spring_parts), ("saw", saw_parts)):
        parts = make()
        for part, (w, h, inner) in parts.items():
            write("%s_%s.svg" % (name, part), svg(w, h, inner, "%s: its %s." % (name, part)))
        write(name + ".svg", whole(name, parts)[0])
    write("platform.svg", platform_picture())


if __name__ == "__main__":
    main()
