#!/usr/bin/python3
"""The web game in a real browser: Debian's Chromium, headless, driven over the DevTools protocol
with touch events at two phone sizes, the page served on a ranking server's origin.

    tests/web/browser_test.py [--screens DIR]

Needs build-web/dist (tools/web.sh) and the desktop build's build/ (the ranking server, and the
native game for the reference runs and the UI dumps that say where the buttons are: both draw
the same layout at the same pixel size). --screens keeps the screenshots (default
build-web/screens).
"""
import argparse
import json
import pathlib
import shutil
import sys
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import devtools  # noqa: E402
import harness  # noqa: E402

ROOT = harness.ROOT
DIST = ROOT / "build-web" / "dist"
SCREENS = ROOT / "build-web" / "screens"

# The phones: CSS size and pixel ratio (the game draws at their product, rounded).
PHONES = [(844, 390, 3.0), (915, 412, 2.625)]
DEMO_FRAMES = 600


def of_type(events, event_type, **fields):
    return [e for e in events
            if e["type"] == event_type and all(e.get(k) == v for k, v in fields.items())]


class BrowserSuite(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = harness.scratch()
        fixture = harness.fixture_content(cls.work)
        cls.fixture_page = harness.page_with_assets(DIST, fixture, cls.work / "fixture-page")
        # One folder the server serves: the built page, and the fixture's copy beside it.
        cls.served = cls.work / "served"
        shutil.copytree(DIST, cls.served)
        shutil.copytree(cls.fixture_page, cls.served / "fixture")
        # The server re-plays each run sent before it ranks it, with the fixture's content.
        cls.server = harness.RankServer(ROOT / "build" / "server" / "miro-rank-server", cls.work,
                                        cls.served, content=cls.work / "fixture-assets")
        cls.browser = devtools.Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def pixels(self, width, height, ratio):
        """The game's pixels on that phone: SDL makes the canvas the page's size times the
        pixel ratio, rounded down."""
        return int(width * ratio), int(height * ratio)

    def test_a_run_on_each_phone_from_the_title_to_the_board_and_a_reload(self):
        for width, height, ratio in PHONES:
            with self.subTest(phone=f"{width}x{height}@{ratio}"):
                self.play_a_run(width, height, ratio)

    def play_a_run(self, width, height, ratio):
        w, h = self.pixels(width, height, ratio)
        size = f"{w}x{h}"
        fixture = ["--assets", str(self.work / "fixture-assets"), "--size", size, "--seed", "4"]
        # Where things are, from the native game's dumps of the same screens at the same size.
        title = harness.native_dump(2, *fixture, workdir=self.work)
        sound_button = harness.find(title, "SoundButton")
        self.assertIsNotNone(sound_button, "the title's sound button")
        native = harness.native_events("--frames", "500", "--scene", "ingameScene", *fixture,
                                       workdir=self.work)
        ready = of_type(native, "pickup", kind="recipe")
        self.assertTrue(ready, "the character picks the fixture's recipe up")
        hud = harness.native_dump(ready[0]["frame"] + 2, "--scene", "ingameScene", *fixture,
                                  workdir=self.work)
        craft_button = harness.find(hud, "Gauge/Button")
        self.assertTrue(craft_button and craft_button["shown"], "the craft button shows")

        page = self.browser.page(width, height, ratio)
        try:
            url = f"{self.server.origin}/play/fixture/?events&seed=4"
            page.navigate(url)
            page.wait_for(lambda ev: of_type(ev, "screen", name="TitleUIScreen"), 120, "the title")
            canvas = page.evaluate("[Module.canvas.width, Module.canvas.height]")
            self.assertEqual(canvas, [w, h], "the canvas is at the device's pixel ratio")
            time.sleep(0.5)
            page.screenshot(SCREENS / f"title-{width}x{height}.png")

            # The sound panel: both sliders dragged down by touch, then closed.
            page.tap(*harness.centre(sound_button, ratio))
            panel = self.sound_panel(page, sound_button, fixture)
            for slider, to in (("EffectsSlider", 0.3), ("MusicSlider", 0.6)):
                x, y, sw, sh = panel[slider]["rect"]
                page.drag((x + sw * 0.95) / ratio, (y + sh / 2) / ratio,
                          (x + sw * to) / ratio, (y + sh / 2) / ratio)
            page.tap(*harness.centre(panel["CloseButton"], ratio))
            page.wait_for(lambda ev: of_type(ev, "ui") and "Close" in of_type(ev, "ui")[-1]["button"],
                          30, "the panel's close button")

            # A tap starts the run; the character picks up the blocks and the recipe.
            page.tap(width / 2, height / 2)
            page.wait_for(lambda ev: of_type(ev, "runstart"), 120, "the run to start")
            page.wait_for(lambda ev: of_type(ev, "pickup", kind="recipe"), 120, "the recipe")
            page.tap(*harness.centre(craft_button, ratio))
            craft = page.wait_for(lambda ev: of_type(ev, "craft"), 60, "the craft")[0]
            self.assertEqual(craft["form"], "Car")
            events = page.events()
            self.assertFalse([e for e in of_type(events, "jump")
                              if craft["frame"] - 2 <= e["frame"] <= craft["frame"]],
                             "a tap on the craft button is no jump")
            # Taps in the middle jump.
            page.tap(width / 2, height / 2)
            jump = page.wait_for(lambda ev: [e for e in of_type(ev, "jump")
                                             if e["frame"] > craft["frame"]], 60, "a jump")[0]
            self.assertEqual(jump["animation"], "JumpStart")
            page.screenshot(SCREENS / f"run-{width}x{height}.png")

            # The run ends in the fixture's pit; the result opens the board for the new best.
            over = page.wait_for(lambda ev: of_type(ev, "gameover"), 180, "the end of the run")[0]
            page.wait_for(lambda ev: of_type(ev, "ranking", action="open"), 60, "the board")
            score = over["result"]["finishScore"]
            self.assertGreater(score, 0)
            time.sleep(1.0)
            page.type_text("ミロ")
            page.key("Enter", "Enter", 13)
            sent = page.wait_for(lambda ev: of_type(ev, "ranking", action="sent"), 60, "the send")
            self.assertEqual(sent[0]["score"], score)
            time.sleep(1.0)
            page.screenshot(SCREENS / f"board-{width}x{height}.png")
            top = self.server.get("/v1/boards/0/top")["entries"]
            self.assertIn({"name": "ミロ", "score": score},
                          [{"name": e["name"], "score": e["score"]} for e in top])

            # A reload keeps the name, the volumes and the ranking id.
            before = self.saved_settings(page)
            self.assertEqual(before["ranking.name"]["string"], "ミロ")
            for key in ("SEVolume", "BGMVolume"):
                self.assertLess(before[key]["float"], 0.9, key)
            page.navigate(url)
            page.wait_for(lambda ev: of_type(ev, "screen", name="TitleUIScreen"), 120, "the title")
            after = self.saved_settings(page)
            for key in ("ranking.name", "SEVolume", "BGMVolume", "ranking.playerId", "HighScore"):
                self.assertEqual(after.get(key), before.get(key), key)
            self.assertFalse(page.exceptions, page.exceptions)
        finally:
            page.close()

    def sound_panel(self, page, sound_button, fixture):
        """Waits for the sound panel and says where its sliders and close button are (from the
        native game's dump after the same tap)."""
        page.wait_for(lambda ev: of_type(ev, "ui") and "Sound" in of_type(ev, "ui")[-1]["button"],
                      30, "the sound button's click")
        script = self.work / "sound.jsonl"
        x, y = harness.centre(sound_button, 1)
        script.write_text(json.dumps({"frame": 2, "tap": [x, y]}) + "\n")
        dump = harness.native_dump(40, *fixture, "--input", str(script), workdir=self.work)
        found = {}
        for name in ("EffectsSlider", "MusicSlider", "CloseButton"):
            node = harness.find(dump, "SoundSettingPanel/" + name)
            self.assertTrue(node and node["shown"], name)
            found[name] = node
        time.sleep(0.5)
        return found

    def saved_settings(self, page):
        text = page.evaluate("Module.FS.readFile('/data/settings.json', {encoding: 'utf8'})")
        return json.loads(text)["values"]

    def test_a_seeded_demo_gives_the_native_games_events(self):
        width, height, ratio = PHONES[0]
        w, h = self.pixels(width, height, ratio)
        native = harness.native_events("--scene", "ingameDemoScene", "--seed", "4", "--size",
                                       f"{w}x{h}", "--frames", str(DEMO_FRAMES), workdir=self.work)
        page = self.browser.page(width, height, ratio)
        try:
            page.navigate(f"{self.server.origin}/play/?events&scene=ingameDemoScene&seed=4")
            page.wait_for(lambda ev: ev and ev[-1]["frame"] > DEMO_FRAMES, 600,
                          f"frame {DEMO_FRAMES}")
            browser = [e for e in page.events() if e["frame"] <= DEMO_FRAMES]
        finally:
            page.close()

        # The window's start-up says which sound device it plays on; headless has none.
        def comparable(events):
            return [e for e in events if not (e["type"] == "log" and e["frame"] == 0)]
        a, b = comparable(native), comparable(browser)
        for i, (x, y) in enumerate(zip(a, b)):
            self.assertEqual(x, y, f"event {i} differs")
        self.assertEqual(len(a), len(b))
        self.assertTrue(of_type(a, "jump"), "the demo's autopilot taps")


def main():
    global SCREENS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--screens", type=pathlib.Path, default=SCREENS)
    args, rest = parser.parse_known_args()
    SCREENS = args.screens
    if not (DIST / "index.html").exists():
        sys.exit("tests/web/browser_test.py: no build-web/dist: run tools/web.sh first")
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
