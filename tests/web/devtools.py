"""Debian's Chromium, headless, driven over the DevTools protocol (python3-websocket).

One browser per test run; each page opens in a browser context of its own (a fresh profile:
its own IndexedDB), so pages do not share saved data unless they are meant to.
"""
import base64
import json
import os
import pathlib
import queue
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket


class DevToolsError(RuntimeError):
    pass


class Connection:
    """One DevTools websocket: commands answered by id, events kept in order."""

    def __init__(self, url: str):
        self.ws = websocket.create_connection(url, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.answers: dict[int, dict] = {}
        self.events: "queue.Queue[dict]" = queue.Queue()
        self.lock = threading.Condition()
        self.closed = False
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self) -> None:
        try:
            while True:
                message = json.loads(self.ws.recv())
                if "id" in message:
                    with self.lock:
                        self.answers[message["id"]] = message
                        self.lock.notify_all()
                else:
                    self.events.put(message)
        except Exception:  # the socket closed: everyone waiting is told
            with self.lock:
                self.closed = True
                self.lock.notify_all()

    def send(self, method: str, session: str | None = None, timeout: float = 60, **params):
        with self.lock:
            self.next_id += 1
            ident = self.next_id
        message = {"id": ident, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))
        deadline = time.monotonic() + timeout
        with self.lock:
            while ident not in self.answers:
                left = deadline - time.monotonic()
                if self.closed or left <= 0:
                    raise DevToolsError(f"no answer to {method}")
                self.lock.wait(left)
            answer = self.answers.pop(ident)
        if "error" in answer:
            raise DevToolsError(f"{method}: {answer['error']}")
        return answer.get("result", {})

    def close(self) -> None:
        self.ws.close()


class Page:
    """A page in a context of its own, with its console lines collected."""

    def __init__(self, browser: "Browser", width: int, height: int, ratio: float):
        self.browser = browser
        self.ratio = ratio
        cdp = browser.cdp
        self.context = cdp.send("Target.createBrowserContext")["browserContextId"]
        self.target = cdp.send("Target.createTarget", url="about:blank",
                               browserContextId=self.context)["targetId"]
        self.session = cdp.send("Target.attachToTarget", targetId=self.target,
                                flatten=True)["sessionId"]
        self.console: list[tuple[str, str]] = []  # (level, text)
        self.exceptions: list[str] = []
        self.network: list[dict] = []  # Network.* events, once Network.enable was sent
        browser.pages[self.session] = self
        self.send("Runtime.enable")
        self.send("Page.enable")
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=ratio, mobile=True,
                  screenOrientation={"type": "landscapePrimary", "angle": 90})
        self.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def send(self, method: str, **params):
        return self.browser.cdp.send(method, session=self.session, **params)

    def take(self, message: dict) -> None:
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
            self.console.append((params["type"], text))
        elif method.startswith("Network."):
            self.network.append(message)
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.exceptions.append(details.get("exception", {}).get("description", details["text"]))

    def navigate(self, url: str) -> None:
        self.console.clear()
        self.send("Page.navigate", url=url)

    def evaluate(self, expression: str):
        result = self.send("Runtime.evaluate", expression=expression, awaitPromise=True,
                           returnByValue=True)
        if "exceptionDetails" in result:
            raise DevToolsError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def events(self) -> list[dict]:
        """The game's events so far: the console lines that are its JSON event lines."""
        self.browser.pump()
        out = []
        for level, text in list(self.console):
            if level == "log" and text.startswith("{"):
                try:
                    event = json.loads(text)
                except ValueError:
                    continue
                if isinstance(event, dict) and "type" in event and "frame" in event:
                    out.append(event)
        return out

    def wait_for(self, what, timeout: float = 120, describe: str = "an event"):
        """Waits until what(events) gives something true, and returns it."""
        deadline = time.monotonic() + timeout
        while True:
            found = what(self.events())
            if found:
                return found
            if self.exceptions:
                raise DevToolsError("the page threw: " + self.exceptions[0])
            if time.monotonic() > deadline:
                tail = "\n".join(t for _, t in self.console[-15:])
                raise DevToolsError(f"waited {timeout} s for {describe}; the console ends:\n{tail}")
            time.sleep(0.05)

    def tap(self, x: float, y: float, hold: float = 0.05) -> None:
        """A finger down and up at (x, y) in CSS pixels."""
        point = [{"x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1, "id": 1}]
        self.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=point)
        time.sleep(hold)
        self.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def drag(self, x0: float, y0: float, x1: float, y1: float, steps: int = 8) -> None:
        def point(x, y):
            return [{"x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1, "id": 1}]
        self.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=point(x0, y0))
        for i in range(1, steps + 1):
            time.sleep(0.04)
            self.send("Input.dispatchTouchEvent", type="touchMove",
                      touchPoints=point(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps))
        time.sleep(0.1)
        self.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def type_text(self, text: str) -> None:
        """Text as a phone's keyboard or an input method commits it."""
        self.send("Input.insertText", text=text)

    def key(self, key: str, code: str, keycode: int) -> None:
        for kind in ("rawKeyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                      windowsVirtualKeyCode=keycode, nativeVirtualKeyCode=keycode)

    def screenshot(self, path: pathlib.Path) -> None:
        data = self.send("Page.captureScreenshot", format="png")["data"]
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(base64.b64decode(data))

    def close(self) -> None:
        self.browser.pages.pop(self.session, None)
        self.browser.cdp.send("Target.closeTarget", targetId=self.target)
        self.browser.cdp.send("Target.disposeBrowserContext", browserContextId=self.context)


class Browser:
    """Debian's Chromium, headless, with WebGL on SwiftShader."""

    def __init__(self, extra_args: tuple[str, ...] = ()):
        self.profile = pathlib.Path(tempfile.mkdtemp(prefix="miro-chromium-"))
        args = ["chromium", "--headless", "--remote-debugging-port=0",
                f"--user-data-dir={self.profile}", "--no-first-run", "--no-default-browser-check",
                "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
                "--mute-audio", "--disable-background-timer-throttling",
                "--disable-renderer-backgrounding", "--disable-backgrounding-occluded-windows",
                *extra_args, "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to run as root with its sandbox
        self.log = open(self.profile / "chromium.log", "wb")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        port_file = self.profile / "DevToolsActivePort"
        deadline = time.monotonic() + 60
        while not port_file.exists() or len(port_file.read_text().split()) < 2:
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise DevToolsError("Chromium did not start; see " + str(self.profile))
            time.sleep(0.05)
        port, path = port_file.read_text().split()[:2]
        self.cdp = Connection(f"ws://127.0.0.1:{port}{path}")
        self.pages: dict[str, Page] = {}

    def pump(self) -> None:
        """Hands the events that came in to their pages."""
        while True:
            try:
                message = self.cdp.events.get_nowait()
            except queue.Empty:
                return
            page = self.pages.get(message.get("sessionId"))
            if page:
                page.take(message)

    def page(self, width: int, height: int, ratio: float) -> Page:
        return Page(self, width, height, ratio)

    def close(self) -> None:
        try:
            self.cdp.send("Browser.close", timeout=10)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)
