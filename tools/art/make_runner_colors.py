#!/usr/bin/env python3
"""Writes the runner's colours: its part pictures in each colour, an animation pack for each,
and the table of colours the title offers as missions unlock them.

  assets/pictures/character/colors/NAME/*.svg   the runner's parts, recoloured
  assets/data/Player/MiroRunAnimation_NAME.json the runner's animation drawn with them
  assets/data/Player/RunnerColors.json          the colours, in order, with when each unlocks

The parts are the runner's own (assets/pictures/character/), with its fur, shade, outline, belly
and scarf colours swapped for each colour's; the pack is the runner's (written by
tools/content/make_characters.py) with its pictures pointed at the recoloured ones.
Run from the repository's root after make_characters.py: python3 tools/art/make_runner_colors.py
"""
import json
import os

HERE = os.path.join(os.path.dirname(__file__), "..", "..")
# The repository to write into: this one, or MIRO_GENERATE_INTO (tools/content/regenerate.sh --check).
REPO = os.environ.get("MIRO_GENERATE_INTO") or HERE

PARTS = ["tail", "leg_back", "arm_back", "body_side", "leg_side", "scarf_side", "head_side", "head_hurt",
         "arm_side"]

# The runner's own colours, by role.
ROLES = {
    "fur": ["#f0822d"], "shade": ["#d9691f", "#c9651f"], "outline": ["#8a3f12", "#7a3410"],
    "light": ["#ffb347"], "belly": ["#ffe2b8", "#ffd0a0", "#e0b88c"], "tip": ["#fff3e0"],
    "scarf": ["#3fa7ff"], "scarfDark": ["#1d5d99"], "scarfLight": ["#8fd0ff"],
}

# name, shown name, missions finished to unlock it, and its colour for each role.
COLORS = [
    ("Orange", "ORANGE", 0, None),
    ("Snow", "SNOW", 1, {"fur": "#eef2f7", "shade": "#c3cedb", "outline": "#5b6a7d", "light": "#ffffff",
                         "belly": "#ffffff", "tip": "#dfe7f0", "scarf": "#ff5f7e", "scarfDark": "#b02a48",
                         "scarfLight": "#ffb0c0"}),
    ("Mint", "MINT", 3, {"fur": "#5fcf9a", "shade": "#3fae7c", "outline": "#1f6646", "light": "#9ff0c6",
                         "belly": "#e6fff1", "tip": "#f4fff9", "scarf": "#ffb02e", "scarfDark": "#b5700c",
                         "scarfLight": "#ffd890"}),
    ("Berry", "BERRY", 6, {"fur": "#ff7fb0", "shade": "#e2588f", "outline": "#8c1f4c", "light": "#ffb3d1",
                           "belly": "#fff0f6", "tip": "#fff7fb", "scarf": "#6c5ce7", "scarfDark": "#3b2fa0",
                           "scarfLight": "#b3aaff"}),
    ("Night", "NIGHT", 9, {"fur": "#6c63d9", "shade": "#5047b8", "outline": "#251f66", "light": "#9f98f5",
                           "belly": "#e4e1ff", "tip": "#f1efff", "scarf": "#ffd23f", "scarfDark": "#b38a00",
                           "scarfLight": "#fff0a0"}),
    ("Gold", "GOLD", 13, {"fur": "#ffc93c", "shade": "#e8a91c", "outline": "#8a5a08", "light": "#ffe28a",
                          "belly": "#fff8de", "tip": "#fffbee", "scarf": "#e2483f", "scarfDark": "#8f1e18",
                          "scarfLight": "#ff9f98"}),
]
SWATCH = {"Orange": "#f0822d"}


def write(path, text):
    full = os.path.join(REPO, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


def recolour(svg, palette):
    for role, originals in ROLES.items():
        for original in originals:
            # Case as the pictures write it; each role's colours become the one new colour.
            svg = svg.replace(original, palette[role])
    return svg


def main():
    with open(os.path.join(REPO, "assets", "data", "Player", "MiroRunAnimation.json"), encoding="utf-8") as f:
        pack = json.load(f)
    table = []
    for name, label, unlock, palette in COLORS:
        entry = {"name": label, "unlockAt": unlock, "swatch": SWATCH.get(name, palette and palette["fur"])}
        if palette is None:
            entry["pack"] = "Player/MiroRunAnimation"
            entry["pictures"] = "character/"
        else:
            folder = "character/colors/%s/" % name.lower()
            for part in PARTS:
                with open(os.path.join(HERE, "assets", "pictures", "character", part + ".svg"), encoding="utf-8") as f:
                    write(os.path.join("assets", "pictures", folder, part + ".svg"), recolour(f.read(), palette))
            coloured = json.loads(json.dumps(pack))
            for p in coloured["parts"]:
                base = os.path.basename(p["sprite"])
                if os.path.splitext(base)[0] in PARTS:
                    p["sprite"] = folder + base
            write(os.path.join("assets", "data", "Player", "MiroRunAnimation_%s.json" % name),
                  json.dumps(coloured, indent=1) + "\n")
            entry["pack"] = "Player/MiroRunAnimation_%s" % name
            entry["pictures"] = folder
        table.append(entry)
    write(os.path.join("assets", "data", "Player", "RunnerColors.json"),
          json.dumps({"type": "RunnerColorTable", "colors": table}, indent=1) + "\n")


if __name__ == "__main__":
    main()
