#!/usr/bin/python3
"""The web game's budgets, measured in headless Chromium (printed, never asserted):

  - bytes transferred, in all and before the title, compressed as the server sends them
    (budget 10 MB in all);
  - time to the title on an emulated phone link of 10 Mbit/s with 40 ms latency (3 s);
  - median frame work of the demo's run with the CPU throttled 4x (4 ms);
  - picture memory, the atlas's pages and textures, at the end of that run (96 MB);
  - on a screen that refreshes faster than the game's 60 frames a second (Chromium's frame rate
    limit off): animation frames and game frames a second (the game's should stay near 60).

    bench/web_budgets.py [--phone WxH@R]

Needs build-web/dist (tools/web.sh) and build/ (the ranking server, which serves the page).
The phone defaults to 844x390 at pixel ratio 3.
"""
import argparse
import pathlib
import statistics
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "web"))
import devtools  # noqa: E402
import harness  # noqa: E402

DIST = harness.ROOT / "build-web" / "dist"


def measure_load(browser, origin, width, height, ratio):
    """Seconds to the title, the bytes that came before it, and the bytes of everything (the
    music comes after the title)."""
    page = browser.page(width, height, ratio)
    try:
        page.send("Network.enable")
        page.send("Network.setCacheDisabled", cacheDisabled=True)
        page.send("Network.emulateNetworkConditions", offline=False, latency=40,
                  downloadThroughput=10e6 / 8, uploadThroughput=5e6 / 8)
        asked, transferred = {}, {}

        def take_network():
            browser.pump()
            for message in page.network:
                params = message["params"]
                if message["method"] == "Network.requestWillBeSent":
                    asked[params["requestId"]] = params["request"]["url"]
                elif message["method"] in ("Network.loadingFinished", "Network.loadingFailed"):
                    transferred[params["requestId"]] = params.get("encodedDataLength", 0)
            page.network.clear()

        start = time.monotonic()
        page.navigate(f"{origin}/play/?events")
        shown = None
        while shown is None:
            take_network()
            if [e for e in page.events() if e["type"] == "screen" and e["name"] == "TitleUIScreen"]:
                shown = time.monotonic() - start
            elif time.monotonic() - start > 120:
                raise RuntimeError("no title within two minutes")
            time.sleep(0.01)
        before_title = sum(transferred.values())
        # Then everything the page asks for (the music) until nothing is on its way.
        settled = time.monotonic()
        while time.monotonic() - settled < 2.0 and time.monotonic() - start < 300:
            take_network()
            if set(asked) - set(transferred):
                settled = time.monotonic()
            time.sleep(0.05)
        return shown, before_title, sum(transferred.values())
    finally:
        page.close()


def measure_run(browser, origin, width, height, ratio, frames=1200):
    """Each frame's work in milliseconds and the pictures' memory at the end, over the demo's
    run (its autopilot jumps, crafts and meets the areas a long run meets)."""
    page = browser.page(width, height, ratio)
    try:
        page.send("Emulation.setCPUThrottlingRate", rate=4)
        page.send("Page.addScriptToEvaluateOnNewDocument",
                  source="window.addEventListener('DOMContentLoaded', function () {"
                         " Module.miroFrameWork = []; });")
        # No events on the console: a player's page writes none (a listening console is work).
        page.navigate(f"{origin}/play/?scene=ingameDemoScene&seed=4")
        deadline = time.monotonic() + 1800
        while (page.evaluate("window.Module && Module.miroFrameWork && Module.miroFrameWork.length") or 0) < frames:
            if time.monotonic() > deadline:
                raise RuntimeError(f"no frame {frames} within half an hour")
            time.sleep(0.5)
        work = page.evaluate("Module.miroFrameWork")[60:frames]  # from the run's second second
        memory = page.evaluate("Module.miroPictureBytes")
        return work, memory
    finally:
        page.close()


def measure_cadence(origin, width, height, ratio, seconds=5.0):
    browser = devtools.Browser(("--disable-frame-rate-limit", "--disable-gpu-vsync"))
    try:
        page = browser.page(width, height, ratio)
        page.send("Page.addScriptToEvaluateOnNewDocument",
                  source="window.miroAnimationFrames = 0; (function count() {"
                         " window.miroAnimationFrames++; requestAnimationFrame(count); })();"
                         " window.addEventListener('DOMContentLoaded', function () {"
                         " Module.miroFrameWork = []; });")
        page.navigate(f"{origin}/play/?events&seed=4")
        page.wait_for(lambda ev: [e for e in ev if e["type"] == "screen"], 300, "the title")
        page.tap(width / 2, height / 2)
        page.wait_for(lambda ev: [e for e in ev if e["type"] == "runstart"], 300, "the run")
        counts = "[window.miroAnimationFrames, Module.miroFrameWork.length]"
        before, start = page.evaluate(counts), time.monotonic()
        time.sleep(seconds)
        after, took = page.evaluate(counts), time.monotonic() - start
        page.close()
        return (after[0] - before[0]) / took, (after[1] - before[1]) / took
    finally:
        browser.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--phone", default="844x390@3")
    args = parser.parse_args()
    size, _, ratio = args.phone.partition("@")
    width, height = map(int, size.split("x"))
    ratio = float(ratio or 1)
    if not (DIST / "index.html").exists():
        sys.exit("bench/web_budgets.py: no build-web/dist: run tools/web.sh first")
    work = harness.scratch()
    server = harness.RankServer(harness.ROOT / "build" / "server" / "miro-rank-server", work, DIST)
    try:
        browser = devtools.Browser()
        try:
            shown, before_title, transferred = measure_load(browser, server.origin, width, height, ratio)
            frames, memory = measure_run(browser, server.origin, width, height, ratio)
        finally:
            browser.close()
        animation_rate, game_rate = measure_cadence(server.origin, width, height, ratio)
    finally:
        server.stop()
    print(f"phone: {width}x{height} at pixel ratio {ratio}")
    print(f"transferred: {transferred / 1e6:.2f} MB in all, {before_title / 1e6:.2f} MB before "
          "the title (budget 10 MB)")
    print(f"title shown after: {shown:.2f} s on 10 Mbit/s, 40 ms (budget 3 s)")
    print(f"frame work, CPU 4x slower: median {statistics.median(frames):.2f} ms, "
          f"90th percentile {sorted(frames)[int(len(frames) * 0.9)]:.2f} ms over "
          f"{len(frames)} frames (budget 4 ms)")
    print(f"picture memory: {memory / (1 << 20):.1f} MB (budget 96 MB)")
    print(f"fast screen: {animation_rate:.0f} animation frames a second, game "
          f"{game_rate:.1f} frames a second (60 wanted)")


if __name__ == "__main__":
    main()
