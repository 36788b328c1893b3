#!/usr/bin/python3
"""The web game's budgets, measured in headless Chromium (printed, never asserted):

  - bytes transferred to show the title, compressed as the server sends them (budget 10 MB);
  - time to the title on an emulated phone link of 10 Mbit/s with 40 ms latency (3 s);
  - median frame work of a run with the CPU throttled 4x (4 ms);
  - picture memory, the atlas's pages and textures, at the end of that run (96 MB).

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
    page = browser.page(width, height, ratio)
    try:
        page.send("Network.enable")
        page.send("Network.setCacheDisabled", cacheDisabled=True)
        page.send("Network.emulateNetworkConditions", offline=False, latency=40,
                  downloadThroughput=10e6 / 8, uploadThroughput=5e6 / 8)
        transferred = {}
        start = time.monotonic()
        page.navigate(f"{origin}/play/")
        shown = None
        while shown is None:
            browser.pump()
            for message in page.network:
                if message["method"] == "Network.loadingFinished":
                    transferred[message["params"]["requestId"]] = \
                        message["params"]["encodedDataLength"]
            page.network.clear()
            if [e for e in page.events() if e["type"] == "screen" and e["name"] == "TitleUIScreen"]:
                shown = time.monotonic() - start
            elif time.monotonic() - start > 120:
                raise RuntimeError("no title within two minutes")
            time.sleep(0.01)
        time.sleep(1.0)  # what is still on its way when the title shows counts too
        browser.pump()
        for message in page.network:
            if message["method"] == "Network.loadingFinished":
                transferred[message["params"]["requestId"]] = message["params"]["encodedDataLength"]
        return shown, sum(transferred.values())
    finally:
        page.close()


def measure_run(browser, origin, width, height, ratio):
    page = browser.page(width, height, ratio)
    try:
        page.send("Emulation.setCPUThrottlingRate", rate=4)
        page.send("Page.addScriptToEvaluateOnNewDocument",
                  source="window.addEventListener('DOMContentLoaded', function () {"
                         " Module.miroFrameWork = []; });")
        # The run as a player starts it (no autopilot to measure): a tap on the title.
        page.navigate(f"{origin}/play/?seed=4")
        page.wait_for(lambda ev: [e for e in ev if e["type"] == "screen"], 300, "the title")
        page.tap(width / 2, height / 2)
        page.wait_for(lambda ev: [e for e in ev if e["type"] == "runstart"], 300, "the run")
        start = len(page.evaluate("Module.miroFrameWork"))
        page.wait_for(lambda ev: [e for e in ev if e["type"] == "gameover"] or
                      [e for e in ev if e["frame"] > 1500], 900, "the run's end")
        work = page.evaluate("Module.miroFrameWork")[start:]
        memory = page.evaluate("Module.miroPictureBytes")
        return work, memory
    finally:
        page.close()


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
    browser = devtools.Browser()
    try:
        shown, transferred = measure_load(browser, server.origin, width, height, ratio)
        frames, memory = measure_run(browser, server.origin, width, height, ratio)
    finally:
        browser.close()
        server.stop()
    print(f"phone: {width}x{height} at pixel ratio {ratio}")
    print(f"transferred: {transferred / 1e6:.2f} MB (budget 10 MB)")
    print(f"title shown after: {shown:.2f} s on 10 Mbit/s, 40 ms (budget 3 s)")
    print(f"frame work, CPU 4x slower: median {statistics.median(frames):.2f} ms, "
          f"90th percentile {sorted(frames)[int(len(frames) * 0.9)]:.2f} ms over "
          f"{len(frames)} frames (budget 4 ms)")
    print(f"picture memory: {memory / (1 << 20):.1f} MB (budget 96 MB)")


if __name__ == "__main__":
    main()
