#!/usr/bin/env python3
"""Writes the out-game screens' templates and the ranking board's overlay:

  assets/templates/Screen/TitleUIScreen.json, ResultUIScreen.json, CreditUIScreen.json
  assets/templates/Ranking/RankingBoard.json, RankingRow.json
  assets/templates/UI/SoundSettingPanel.json (its rows from SETTING_ROWS)

Layouts are in canvas units of the 1920x1080 reference (the canvases keep the height and follow
the screen's width), y up, positions from the parent's centre unless anchored elsewhere.
Run from the repository's root: python3 tools/content/make_screens.py
"""
import json
import os

# The repository to write into: this one, or MIRO_GENERATE_INTO (tools/content/regenerate.sh --check).
REPO = os.environ.get("MIRO_GENERATE_INTO") or os.path.join(os.path.dirname(__file__), "..", "..")
ROOT = os.path.join(REPO, "assets", "templates")

INK = [0.35, 0.17, 0.05, 1]        # the brown of the art's outlines
CREAM = [1, 0.97, 0.9, 1]
WHITE = [1, 1, 1, 1]
OUTLINE = [0.33, 0.13, 0.03, 1]


def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), pivot=(0.5, 0.5), stretch=None):
    r = {"type": "RectTransform", "pivot": list(pivot)}
    if stretch is not None:  # [minX, minY, maxX, maxY] anchors, size added to the span
        r["anchorMin"] = [stretch[0], stretch[1]]
        r["anchorMax"] = [stretch[2], stretch[3]]
    else:
        r["anchorMin"] = list(anchor)
        r["anchorMax"] = list(anchor)
    r["anchoredPosition"] = list(pos)
    r["sizeDelta"] = list(size)
    return r


def node(name, *components, children=(), active=None):
    n = {"name": name, "components": list(components)}
    if children:
        n["children"] = list(children)
    if active is not None:
        n["active"] = active
    return n


def image(sprite=None, color=None, hit=False, keep=False):
    c = {"type": "Image", "raycastTarget": hit}
    if sprite:
        c["sprite"] = sprite
    if color:
        c["color"] = color
    if keep:
        c["preserveAspect"] = True
    return c


def text(value, size, align="MiddleCenter", color=WHITE, outline=0, outline_color=OUTLINE, shrink=True,
         shadow=None):
    c = {"type": "Text", "text": value, "fontSize": size, "alignment": align, "color": color,
         "shrinkToFit": shrink}
    if outline:
        c["outlineWidth"] = outline
        c["outlineColor"] = outline_color
    if shadow:
        c["shadowOffset"] = shadow
        c["shadowColor"] = [0, 0, 0, 0.35]
    return c


def label(name, value, size, pos=(0, 0), box=(600, 100), **kw):
    return node(name, rect(pos, box), text(value, size, **kw))


def button(name, sprite, caption, icon, pos, size=(440, 138), anchor=(0.5, 0.5), caption_size=56):
    """A picture button with an icon at its left and its caption, as the HUD's are drawn."""
    w, h = size
    kids = [
        node("Icon", rect((-w / 2 + h * 0.62, h * 0.04), (h * 0.6, h * 0.6)), image("ui/" + icon, keep=True)),
        node("Label", rect((h * 0.3, h * 0.05), (w - h * 1.2, h * 0.7)),
             text(caption, caption_size, color=WHITE, outline=5)),
    ]
    return touchable(node(name, rect(pos, size, anchor=anchor), image("ui/" + sprite, hit=True),
                          {"type": "Button", "pressedColor": [0.85, 0.85, 0.85, 1]}, children=kids))


def touchable(n):
    """Touchable UI is on the "UIButton" layer, as the game's probes expect."""
    n["layer"] = "UIButton"
    return n


def placed(template, name, rect_component):
    """An instance of another template (a widget authored once, used on several screens), its
    rectangle set here."""
    fields = {k: v for k, v in rect_component.items() if k != "type"}
    return {"template": template, "name": name, "overrides": {"RectTransform": fields}}


def bottom(n):
    """A button anchored at the bottom edge stands on it: its pivot goes to its lower edge."""
    n["components"][0]["pivot"] = [0.5, 0]
    return n


def canvas_root(name, order, *components, children=()):
    return node(name, rect(stretch=[0, 0, 1, 1], size=(0, 0)),
                {"type": "Canvas", "renderMode": "Overlay", "scaleWithScreen": True,
                 "referenceResolution": [1920, 1080], "match": 1, "sortingOrder": order},
                *components, children=children)


def backdrop(picture):
    return node("Backdrop", rect(stretch=[0, 0, 1, 1], size=(0, 0)), image("backgrounds/" + picture))


def ground():
    """The run's ground along the bottom of the screen: grass over earth."""
    return node("Ground", rect(stretch=[0, 0, 1, 0], size=(0, 150), pivot=(0.5, 0)),
                image(color=[0.63, 0.38, 0.18, 1]),
                children=[node("Grass", rect(stretch=[0, 1, 1, 1], size=(0, 34), pivot=(0.5, 1)),
                               image(color=[0.45, 0.75, 0.25, 1])),
                          node("GrassEdge", rect(stretch=[0, 1, 1, 1], size=(0, 8), pivot=(0.5, 1), pos=(0, 0)),
                               image(color=[0.62, 0.87, 0.38, 1]))])


def ribbon(title, pos, width=900):
    h = width * 300 / 1100
    return node("Header", rect(pos, (width, h)), image("ui/ribbon.svg"),
                children=[node("Title", rect((0, h * 0.03), (width * 0.66, h * 0.42)),
                               text(title, h * 0.3, outline=6, outline_color=[0.42, 0.08, 0.06, 1]))])


def safe_area(*children):
    """Where what the player reads and taps goes: inside the part no notch or corner covers."""
    return node("SafeArea", rect(stretch=[0, 0, 1, 1], size=(0, 0)), {"type": "SafeAreaPadding"},
                children=list(children))


def write(path, data):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=1)
        f.write("\n")


def standing_runner(feet, scale):
    """The runner as the run shows it at its start: its parts in the first frame of its set-up
    pose (its small turns left out), read from its animation data, so that the title's runner is
    always the game's own.
    feet: where its feet stand (from the bottom centre); scale: pixels per unit of the character."""
    # Written by make_characters.py, which runs first when everything is written again.
    pack_file = os.path.join(ROOT, "..", "data", "Player", "MiroRunAnimation.json")
    if not os.path.exists(pack_file):
        pack_file = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "data", "Player", "MiroRunAnimation.json")
    with open(pack_file, encoding="utf-8") as f:
        pack = json.load(f)
    pose = {t["part"]: t["keys"][0] for t in next(a for a in pack["animations"] if a["name"] == "Setup")["tracks"]}
    parts = [p for p in sorted(pack["parts"], key=lambda p: p["order"]) if pose.get(p["name"], {}).get("visible", True)]
    # The lowest point of any part is the character's feet.
    def bottom_of(p):
        return pose.get(p["name"], {}).get("position", [0, 0])[1] - p.get("pivot", [0.5, 0.5])[1] * p["size"][1]
    lowest = min(bottom_of(p) for p in parts)
    kids = []
    for p in parts:
        x, y = pose.get(p["name"], {}).get("position", [0, 0])
        kids.append(node(p["name"].capitalize(), rect((x * scale, y * scale), (p["size"][0] * scale, p["size"][1] * scale),
                                                      pivot=p.get("pivot", [0.5, 0.5])),
                         image(p["sprite"])))
    # A tap on the runner changes its colour; its caption, under its feet, names it.
    caption = node("Caption", rect((0, lowest * scale - 48), (220, 50)), text("", 34, outline=5))
    return touchable(node("Runner", rect((feet[0], feet[1] - lowest * scale), (210, 250), anchor=(0.5, 0)),
                          image(color=[1, 1, 1, 0], hit=True), {"type": "Button", "pressedColor": [1, 1, 1, 1]},
                          {"type": "RunnerColorPicker", "colors": "Player/RunnerColors",
                           "missions": "Missions/MissionTable", "button": "Runner#Button", "caption": "Runner/Caption#Text"},
                          children=kids + [caption]))


# A first run's hints (FirstRunHints on the HUD): each shows once, when its moment comes. The
# area hints are placed in the first run's areas (tools/content/make_areas.py, HINTS); "blocks"
# shows when a recipe is held, "craft" when the craft button comes up.
HINTS = [
    ("jump", "Tap to jump!", 2.6, False),
    ("doubleJump", "Tap again in the air to jump higher!", 2.8, False),
    ("slime", "Jump and land on the slime!", 2.6, False),
    ("blocks", "Collect the blocks the recipe needs!", 3.0, False),
    ("craft", "Tap the hammer to craft!", 3.5, True),
]


def hint_table():
    write("../data/Hints/FirstRunHints.json", {"type": "HintTable", "hints": [
        {"name": name, "text": words, "seconds": seconds, "pointAtCraft": point}
        for name, words, seconds, point in HINTS]})


def mission_rows(prefix, width, row_h, top, font=36):
    """Three mission rows: the text, how far it has come, and a tick once finished."""
    rows = []
    for i in range(3):
        rows.append(node("Row%d" % i, rect((0, top - i * row_h), (width, row_h)), children=[
            node("Text", rect((-width / 2 + 20 + (width - 230) / 2, 0), (width - 230, row_h)),
                 text("", font, align="MiddleLeft", color=INK)),
            node("Progress", rect((width / 2 - 150, 0), (150, row_h)),
                 text("", font, align="MiddleRight", color=[0.55, 0.33, 0.15, 1])),
            node("Tick", rect((width / 2 - 35, 0), (50, 50)), image("ui/tick.svg", keep=True), active=False),
        ]))
    refs = [prefix + "Row%d" % i for i in range(3)]
    return rows, refs


def title_screen():
    deco = [
        node("Star1", rect((-790, 150), (90, 90)), image("items/star.svg", keep=True)),
        node("Star2", rect((560, 300), (70, 70)), image("items/star.svg", keep=True)),
        node("Block1", rect((-640, 200), (70, 70)), image("items/block_red.svg", keep=True)),
        node("Block2", rect((640, 220), (76, 76)), image("items/block_blue.svg", keep=True)),
        node("Block3", rect((720, 140), (60, 60)), image("items/block_green.svg", keep=True)),
    ]
    logo = node("Logo", rect((0, -60), (1100, 300), anchor=(0.5, 1), pivot=(0.5, 1)), image("ui/ribbon.svg"),
                children=[
                    node("LogoText", rect((40, 10), (700, 150)),
                         text("Miro Run", 132, outline=9, outline_color=[0.42, 0.08, 0.06, 1], shadow=[0, -6])),
                    node("Head", rect((-390, 30), (200, 182)), image("character/head_side.svg", keep=True)),
                    node("Subtitle", rect((0, -175), (700, 70)),
                         text("ミロ ラン", 54, outline=5, color=[1, 0.95, 0.6, 1])),
                ])
    runner = standing_runner((-640, 150), 150)
    rows, refs = mission_rows("SafeArea/Missions/", 1040, 54, 30)
    missions = node("Missions", rect((0, 222), (1100, 230), anchor=(0.5, 0), pivot=(0.5, 0)),
                    image("ui/mission_card.svg"),
                    {"type": "MissionBoard", "table": "Missions/MissionTable", "colors": "Player/RunnerColors",
                     "rows": refs},
                    children=[node("Header", rect((-400, 86), (240, 44)),
                                   text("MISSIONS", 34, align="MiddleLeft", color=[0.9, 0.42, 0.12, 1])), *rows])
    slime = node("Slime", rect((650, 150), (130, 100), anchor=(0.5, 0), pivot=(0.5, 0)), image("enemies/slime.svg", keep=True))
    warning = node("PortraitWarning", rect(stretch=[0, 0, 1, 1], size=(0, 0)),
                   image(color=[0.1, 0.07, 0.2, 0.95], hit=True), active=False,
                   children=[
                       node("Phone", rect((0, 150), (360, 360)), image("ui/rotate_phone.svg", keep=True)),
                       node("Message", rect((0, -110), (-60, 110), stretch=[0, 0.5, 1, 0.5]),
                            text("Turn your phone sideways", 60, outline=4)),
                       node("MessageJa", rect((0, -210), (-60, 80), stretch=[0, 0.5, 1, 0.5]),
                            text("よこむきにしてあそんでね", 46, color=[1, 0.9, 0.5, 1], outline=4)),
                   ])
    screen = canvas_root(
        "TitleUIScreen", 10,
        {"type": "TitleUIScreen", "inGameTransitionButton": "StartTapArea#Button",
         "tapToStartText": "SafeArea/TapToStart#Text", "portraitWarning": "PortraitWarning",
         "creditTransitionButton": "SafeArea/CreditButton#Button",
         "rankingTransitionButton": "SafeArea/RankingButton#Button",
         "dailyTransitionButton": "SafeArea/DailyButton#Button",
         "soundSettingButton": "SafeArea/SoundButton#Button", "quitNotice": "SafeArea/QuitNotice",
         "hintTable": "Hints/FirstRunHints", "hintsButton": "SafeArea/HowToPlay#Button"},
        children=[
            backdrop("meadow.svg"), ground(), *deco, slime,
            # The whole screen starts a run; the buttons in front of it take their own taps (the
            # runner's changes its colour).
            touchable(node("StartTapArea", rect(stretch=[0, 0, 1, 1], size=(0, 0)), image(color=[1, 1, 1, 0], hit=True),
                           {"type": "Button", "pressedColor": [1, 1, 1, 1]})),
            runner,
            safe_area(
                logo,
                label("TapToStart", "TAP TO START", 96, pos=(0, 30), box=(1200, 130), outline=8, shadow=[0, -6]),
                missions,
                # Today's course, the same for every player, raced against the day's best.
                bottom(button("DailyButton", "button_green.svg", "DAILY", "icon_flag.svg", (-690, 60),
                              size=(400, 138), anchor=(0.5, 0))),
                bottom(button("CreditButton", "button_rose.svg", "CREDITS", "icon_credits.svg", (-250, 60),
                              size=(400, 138), anchor=(0.5, 0))),
                bottom(button("RankingButton", "button_blue.svg", "RANKING", "icon_trophy.svg", (190, 60),
                              size=(400, 138), anchor=(0.5, 0))),
                # The sound settings: a round button at the end of the row, as tall as the others.
                placed("UI/SoundSettingButton", "SoundButton", rect((509, 60), (138, 138), anchor=(0.5, 0), pivot=(0.5, 0))),
                # Shown by a first Escape: a second one while it shows quits.
                node("QuitNotice", rect((0, 250), (900, 100), anchor=(0.5, 0), pivot=(0.5, 0)),
                     image(color=[0.1, 0.07, 0.2, 0.85]), active=False,
                     children=[node("Text", rect(stretch=[0, 0, 1, 1], size=(-40, 0)),
                                    text("Press Escape again to quit", 50, outline=4))]),
                # The first run's hints again: a run that starts with them.
                touchable(node("HowToPlay", rect((110, -105), (138, 138), anchor=(0, 1)), image("ui/round_blue.svg", hit=True),
                               {"type": "Button", "pressedColor": [0.85, 0.85, 0.85, 1]},
                               children=[node("Mark", rect((0, 6), (110, 110)), text("?", 92, outline=6)),
                                         node("Caption", rect((0, -100), (240, 50)),
                                              text("HOW TO PLAY", 34, outline=5))]))),
            warning,
        ])
    write("Screen/TitleUIScreen.json", screen)


def result_screen():
    tiles = [("Stage", "STAGE", "ui/icon_flag.svg", "stageNum"),
             ("Crafts", "CRAFTS", "ui/icon_craft.svg", "craftNum"),
             ("Enemies", "ENEMIES", "enemies/slime.svg", "killEnemyNum"),
             ("Blocks", "TOY BLOCKS", "items/block_red.svg", "toyBlockNum"),
             ("Stars", "STARS", "items/star.svg", "starNum")]
    tile_nodes = []
    for i, (name, caption, icon, _) in enumerate(tiles):
        x = (i - 2) * 236
        tile_nodes.append(node(name, rect((x, 2), (216, 224)), image(color=[0.98, 0.9, 0.74, 1]),
                               children=[
                                   node("Icon", rect((0, 62), (78, 78)), image(icon, keep=True)),
                                   node("Value", rect((0, -12), (200, 76)), text("0", 64, color=INK)),
                                   node("Caption", rect((0, -80), (204, 44)), text(caption, 34, color=[0.55, 0.33, 0.15, 1])),
                               ]))
    # The run's missions: how far each came, and a tick for those it finished.
    rows, refs_rows = mission_rows("SafeArea/Panel/Missions/", 1160, 50, 0, font=34)
    missions = node("Missions", rect((0, -250), (1180, 200)),
                    {"type": "MissionBoard", "table": "Missions/MissionTable", "colors": "Player/RunnerColors",
                     "lastRun": True, "rows": refs_rows, "unlockedText": "SafeArea/Panel/Missions/Unlocked#Text"},
                    children=[node("Header", rect((-455, 92), (240, 40)),
                                   text("MISSIONS", 34, align="MiddleLeft", color=[0.9, 0.42, 0.12, 1])),
                              *[dict(r, components=[dict(r["components"][0], anchoredPosition=[0, 52 - i * 50])])
                                for i, r in enumerate(rows)],
                              node("Unlocked", rect((0, -98), (1100, 44)),
                                   text("", 34, color=[0.9, 0.35, 0.5, 1]), active=False)])
    panel = node("Panel", rect((0, 20), (1300, 780)), image("ui/panel_wide.svg"),
                 children=[
                     label("ScoreCaption", "SCORE", 50, pos=(0, 300), box=(600, 64), color=[0.55, 0.33, 0.15, 1]),
                     label("Score", "0", 140, pos=(0, 196), box=(1000, 150), color=[1, 0.62, 0.15, 1], outline=8),
                     *tile_nodes,
                     missions,
                     # Comes down beside the score when the run beat the device's best.
                     node("NewBest", rect((450, 236), (200, 208)), image("ui/new_best.svg", keep=True), active=False,
                          children=[node("Label", rect((0, 2), (180, 130)),
                                         text("NEW\nBEST!", 46, outline=6, outline_color=[0.55, 0.16, 0.05, 1],
                                              shrink=False))]),
                 ])
    refs = {field: f"SafeArea/Panel/{name}/Value#Text" for name, _, _, field in tiles}
    refs["scoreNum"] = "SafeArea/Panel/Score#Text"
    screen = canvas_root(
        "ResultUIScreen", 10,
        dict({"type": "ResultUIScreen", "transitionTitleButton": "SafeArea/TitleButton#Button",
              "transitionRankingButton": "SafeArea/RankingButton#Button", "newBestMark": "SafeArea/Panel/NewBest",
              "watchReplayButton": "SafeArea/WatchReplayButton#Button", "titleText": "SafeArea/Header/Title#Text"},
             **refs),
        children=[
            backdrop("sunset.svg"), ground(),
            node("Shade", rect(stretch=[0, 0, 1, 1], size=(0, 0)), image(color=[0.2, 0.08, 0.05, 0.25])),
            safe_area(
                panel,
                ribbon("RESULT", (0, 410), 780),
                bottom(button("TitleButton", "button_orange.svg", "TITLE", "icon_back.svg", (-560, 20),
                              size=(400, 138), anchor=(0.5, 0))),
                # The run played back, as it went.
                bottom(button("WatchReplayButton", "button_green.svg", "WATCH REPLAY", "icon_play.svg", (0, 20),
                              size=(520, 138), anchor=(0.5, 0), caption_size=50)),
                bottom(button("RankingButton", "button_blue.svg", "RANKING", "icon_trophy.svg", (560, 20),
                              size=(400, 138), anchor=(0.5, 0)))),
        ])
    write("Screen/ResultUIScreen.json", screen)


CREDITS = [
    # (column, heading, lines)
    (0, "GAME DESIGN AND CODE", "The Miro Run team"),
    (0, "ART", "The Miro Run team, drawn in SVG"),
    (0, "MUSIC AND SOUND", "The Miro Run team, played with\nFluidSynth and the FluidR3 GM\nsoundfont (MIT)"),
    (1, "FONTS", "Motoya L Maruberi (Apache 2.0)\nM+ 1 (SIL Open Font License 1.1)"),
    (1, "BUILT WITH", "SDL2, zlib (zlib licence)\nSQLite (public domain)\nMbed TLS (Apache 2.0)\n"
                      "libvorbis (BSD), Box2D, spdlog,\nnlohmann/json, cpp-httplib,\nutf8proc, pugixml (MIT)"),
]

# Sizes that stay legible on the smallest screens (1334x750: a body line is 24 pixels tall).
CREDIT_HEADING, CREDIT_BODY, CREDIT_LINE = 36, 35, 40


def credit_screen():
    sections = []
    y = [248, 248]
    for column, heading, lines in CREDITS:
        x = -315 if column == 0 else 320
        count = lines.count("\n") + 1
        sections.append(label(heading.title().replace(" ", ""), heading, CREDIT_HEADING, pos=(x, y[column]),
                              box=(570, 46), color=[0.9, 0.42, 0.12, 1], align="MiddleLeft"))
        body_h = CREDIT_LINE * count
        sections.append(label(heading.title().replace(" ", "") + "Text", lines, CREDIT_BODY,
                              pos=(x, y[column] - 28 - body_h / 2), box=(570, body_h), color=INK,
                              align="MiddleLeft", shrink=False))
        y[column] -= 28 + body_h + 34
    panel = node("Panel", rect((0, 10), (1300, 680)), image("ui/panel_wide.svg"),
                 children=[
                     node("Divider", rect((0, 20), (4, 470)), image(color=[0.95, 0.85, 0.66, 1])),
                     *sections,
                     label("Thanks", "Thank you for playing!", 42, pos=(0, -262), box=(900, 56), color=[0.9, 0.35, 0.5, 1]),
                 ])
    screen = canvas_root(
        "CreditUIScreen", 10,
        {"type": "CreditUIScreen", "twitterButton": "SafeArea/PageButton#Button",
         "titleButton": "SafeArea/TitleButton#Button"},
        children=[
            backdrop("night.svg"), ground(),
            safe_area(
                panel,
                ribbon("CREDITS", (0, 380), 820),
                bottom(button("PageButton", "button_blue.svg", "MAKER'S PAGE", "icon_link.svg", (300, 30),
                              size=(500, 138), anchor=(0.5, 0), caption_size=46)),
                bottom(button("TitleButton", "button_orange.svg", "TITLE", "icon_back.svg", (-300, 30),
                              anchor=(0.5, 0)))),
        ])
    write("Screen/CreditUIScreen.json", screen)


def ranking_board():
    row = node("RankingRow", rect((0, 0), (-16, 58), stretch=[0, 1, 1, 1], pivot=(0.5, 1)),
               image(color=[1, 1, 1, 0.9]),
               {"type": "RankingRow", "band": "#Image", "rankText": "Rank#Text", "nameText": "Name#Text",
                "scoreText": "Score#Text"},
               children=[
                   node("Rank", rect((60, 0), (100, 50), stretch=[0, 0.5, 0, 0.5]), text("1", 36, color=INK)),
                   node("Name", rect((340, 0), (420, 50), stretch=[0, 0.5, 0, 0.5]),
                        text("", 36, align="MiddleLeft", color=INK)),
                   node("Score", rect((-24, 0), (220, 50), stretch=[1, 0.5, 1, 0.5], pivot=(1, 0.5)),
                        text("0", 36, align="MiddleRight", color=INK)),
               ])
    write("Ranking/RankingRow.json", row)

    brown = [0.55, 0.33, 0.15, 1]
    left_x = -420
    entry = node("Entry", rect((left_x, -40), (560, 420)), children=[
        label("NameCaption", "NAME", 34, pos=(0, 150), box=(490, 50), color=brown, align="MiddleLeft"),
        touchable(node("NameField", rect((0, 85), (480, 76)), image("ui/field.svg", hit=True), {"type": "Button"},
             children=[node("NameText", rect((0, -4), (-60, 60), stretch=[0, 0.5, 1, 0.5]),
                            text("", 42, align="MiddleLeft", color=INK))])),
        label("NameHint", "Your name: 1 to 16 characters", 34, pos=(0, 20), box=(540, 44), color=brown),
        button("SendButton", "button_green.svg", "SEND", "icon_send.svg", (0, -70), size=(380, 119), caption_size=50),
    ])
    # The send caption is the button's label.
    entry["children"][3]["children"][1]["name"] = "SendLabel"
    viewport = node("ListViewport", rect((265, -40), (740, 590)), image(color=[0.98, 0.92, 0.8, 1], hit=True),
                    {"type": "Mask"},
                    children=[node("ListContent", rect((0, 0), (0, 0), stretch=[0, 1, 1, 1], pivot=(0.5, 1)))])
    frame = node("Frame", rect((0, -20), (1400, 900)), image("ui/board_panel.svg", hit=True), children=[
        label("ScoreCaption", "YOUR SCORE", 40, pos=(left_x, 280), box=(520, 56), color=brown),
        label("ScoreText", "0", 104, pos=(left_x, 190), box=(540, 120), color=[1, 0.62, 0.15, 1], outline=7),
        entry,
        label("OwnRank", "", 36, pos=(left_x, -330), box=(540, 100), color=INK),
        label("HeadRank", "RANK", 34, pos=(-45, 290), box=(120, 44), color=brown),
        label("HeadName", "NAME", 34, pos=(175, 290), box=(200, 44), color=brown, align="MiddleLeft"),
        label("HeadScore", "SCORE", 34, pos=(515, 290), box=(200, 44), color=brown, align="MiddleRight"),
        viewport,
        label("Status", "Loading...", 44, pos=(265, 40), box=(700, 200), color=INK),
        button("RetryButton", "button_blue.svg", "RETRY", "icon_retry.svg", (265, -120), size=(340, 106), caption_size=46),
        touchable(node("CloseButton", rect((640, 400), (130, 130)), image("ui/round_red.svg", hit=True),
                       {"type": "Button", "pressedColor": [0.85, 0.85, 0.85, 1]},
                       children=[node("Icon", rect((0, 6), (64, 64)), image("ui/icon_close.svg", keep=True))])),
    ])
    f = "Panel/SafeArea/Frame/"
    board = canvas_root(
        "RankingBoard", 50,
        {"type": "RankingBoard", "panel": "Panel", "scoreCaption": f + "ScoreCaption#Text",
         "scoreText": f + "ScoreText#Text", "entryGroup": f + "Entry", "nameField": f + "Entry/NameField#Button",
         "nameText": f + "Entry/NameField/NameText#Text", "nameHintText": f + "Entry/NameHint#Text",
         "sendButton": f + "Entry/SendButton#Button", "sendLabel": f + "Entry/SendButton/SendLabel#Text",
         "ownRankText": f + "OwnRank#Text", "statusText": f + "Status#Text",
         "retryButton": f + "RetryButton#Button", "closeButton": f + "CloseButton#Button",
         "listViewport": f + "ListViewport#RectTransform", "listContent": f + "ListViewport/ListContent#RectTransform",
         "rowTemplate": "Ranking/RankingRow", "rowHeight": 64, "titleText": "Panel/SafeArea/Header/Title#Text"},
        children=[node("Panel", rect(stretch=[0, 0, 1, 1], size=(0, 0)), active=False, children=[
            # The shade takes every tap that misses the panel: nothing behind the board reacts.
            node("Shade", rect(stretch=[0, 0, 1, 1], size=(0, 0)), image(color=[0.08, 0.05, 0.16, 0.62], hit=True)),
            safe_area(frame, ribbon("RANKING", (0, 430), 760)),
        ])])
    write("Ranking/RankingBoard.json", board)


# The settings panel's rows, top to bottom: (name, caption, icon, setting key, widget, sound
# played when a change is done or None). The key is a setting of src/system/GameSettings.h; a
# number is a "slider" over its range, a yes-or-no setting a "switch". A new row is a line here.
SETTING_ROWS = [
    ("Music", "MUSIC", "ui/note.svg", "BGMVolume", "slider", None),
    ("Effects", "EFFECTS", "ui/bell.svg", "SEVolume", "slider", "SE_Get_Normal"),
    ("Mute", "MUTE", "ui/sound_button.svg", "SoundMute", "switch", "SE_Transition"),
]


def sound_panel():
    brown = "#7a4b22"
    top, step = 212, 124  # the first row's middle below the window's top, and the rows' pitch
    rows = []
    for i, (name, caption, icon, key, widget, sound) in enumerate(SETTING_ROWS):
        at = f"Window/{name}Row/"
        row = {"type": "SettingRow", "setting": key}
        if sound:
            row["sound"] = sound
        kids = [
            node("Icon", rect((110, 0), (72, 72), anchor=(0, 0.5)), image(icon, keep=True)),
            node("Label", rect((160, 0), (290, 72), anchor=(0, 0.5), pivot=(0, 0.5)),
                 text(caption, 42, align="MiddleLeft", color=brown)),
        ]
        if widget == "slider":
            row["slider"] = at + name + "Slider#Slider"
            kids.append(node(name + "Slider", rect((420, 0), (380, 48), anchor=(0, 0.5), pivot=(0, 0.5)),
                             image("ui/slider_track.svg", hit=True),
                             {"type": "Slider", "value": 1, "fill": at + name + "Slider/Fill#RectTransform",
                              "handle": at + name + "Slider/Handle#RectTransform"},
                             children=[
                                 node("Fill", rect(stretch=[0, 0, 1, 1], size=(0, 0)), image("ui/slider_fill.svg")),
                                 node("Handle", rect((0, 0), (88, 88), anchor=(1, 0.5)), image("ui/slider_knob.svg")),
                             ]))
        else:
            row["toggle"] = at + name + "Switch#Button"
            row["toggleText"] = at + name + "Switch/Label#Text"
            kids.append(node(name + "Switch", rect((800, 0), (240, 96), anchor=(0, 0.5), pivot=(1, 0.5)),
                             image("ui/button_pink.svg", hit=True), {"type": "Button"},
                             children=[node("Label", rect((0, 6), (0, 0), stretch=[0, 0, 1, 1]),
                                            text("OFF", 40, color="#fff6e3", outline=4, outline_color=brown))]))
        rows.append(node(f"{name}Row", rect((0, -top - i * step), (900, 110), anchor=(0, 1), pivot=(0, 0.5)),
                         row, children=kids))
    height = top + step * (len(SETTING_ROWS) - 1) + 250  # room under the last row for the close button
    close = node("CloseButton", rect((0, 70), (360, 112), anchor=(0.5, 0), pivot=(0.5, 0)),
                 image("ui/button.svg", hit=True), {"type": "Button"},
                 children=[node("Label", rect((0, 6), (0, 0), stretch=[0, 0, 1, 1]),
                                text("CLOSE", 40, color="#fff6e3", outline=4, outline_color=brown))])
    window = node("Window", rect((0, 0), (900, height)), image("ui/panel.svg", hit=True), children=[
        node("Title", rect((0, -36), (820, 96), anchor=(0.5, 1), pivot=(0.5, 1)), text("SOUND", 60, color=brown)),
        *rows, close])
    panel = {"name": "SoundSettingPanel", "layer": "UI", "components": [
        {"type": "Canvas", "renderMode": "Overlay", "scaleWithScreen": True, "referenceResolution": [1920, 1080],
         "sortingOrder": 100},
        {"type": "UpdateWhenPaused"},
        {"type": "SoundSettingPanel", "rows": [f"Window/{r[0]}Row#SettingRow" for r in SETTING_ROWS],
         "closeButton": "Window/CloseButton#Button"}],
        "children": [
            # The dim takes every tap that misses the window: nothing behind the panel reacts.
            node("Dim", rect(stretch=[0, 0, 1, 1], size=(0, 0)), image(color=[0.12, 0.06, 0.18, 0.55], hit=True)),
            window]}
    write("UI/SoundSettingPanel.json", panel)


if __name__ == "__main__":
    title_screen()
    result_screen()
    credit_screen()
    ranking_board()
    hint_table()
    sound_panel()
