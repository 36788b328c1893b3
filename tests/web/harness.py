"""What the browser suite stands on: the ranking server, the page served on its origin, the
native game for reference runs and dumps, and content fixtures packed as the page packs assets.
"""
import hashlib
import http.client
import http.server
import json
import pathlib
import shutil
import signal
import subprocess
import tempfile
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]


class RankServer:
    """The real miro-rank-server on a free loopback port, its board in a file of its own. When
    it can serve the page itself (--web DIR) it does; otherwise the suite's own small server
    serves the page and forwards the API to it, so that both are on one origin either way."""

    def __init__(self, binary: pathlib.Path, workdir: pathlib.Path, web: pathlib.Path,
                 content: pathlib.Path | None = None):
        self.dir = workdir
        port_file = workdir / "port.txt"
        help_text = subprocess.run([str(binary), "--help"], capture_output=True, text=True).stdout
        self.serves_page = "--web" in help_text
        args = [str(binary), "--db", str(workdir / "ranks.db"), "--port", "0",
                "--port-file", str(port_file)]
        # With the game's content it re-plays every submitted run before ranking it; without,
        # it ranks scores as sent.
        args += ["--content", str(content)] if content else ["--verify", "no"]
        if self.serves_page:
            args += ["--web", str(web)]
        self.log = open(workdir / "rank-server.log", "wb")
        self.process = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while not (port_file.exists() and port_file.read_text().strip()):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("miro-rank-server did not start; see " + str(workdir))
            time.sleep(0.02)
        self.port = int(port_file.read_text().strip())
        self.page_server = None if self.serves_page else PageServer(web, self.port)

    @property
    def origin(self) -> str:
        port = self.port if self.serves_page else self.page_server.port
        return f"http://127.0.0.1:{port}"

    def get(self, path: str) -> dict:
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        connection.request("GET", path)
        answer = connection.getresponse()
        try:
            return json.loads(answer.read())
        finally:
            connection.close()

    def stop(self) -> None:
        if self.page_server:
            self.page_server.stop()
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=20)
        self.log.close()


class PageServer:
    """The page's folder at /play/, and /v1/ forwarded to the ranking server (for a server
    without --web). A file's .br or .gz beside it is sent when the browser takes it."""

    def __init__(self, web: pathlib.Path, api_port: int):
        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {".html": "text/html; charset=utf-8", ".js": "text/javascript",
                              ".wasm": "application/wasm", ".data": "application/octet-stream"}

            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=str(web), **kwargs)

            def log_message(self, *args):
                pass

            def translate_path(self, path):
                path = path.split("?", 1)[0]
                if path.startswith("/play/"):
                    path = path[len("/play"):]
                return super().translate_path(path)

            def forward(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else None
                connection = http.client.HTTPConnection("127.0.0.1", api_port, timeout=10)
                headers = {k: v for k, v in self.headers.items()
                           if k.lower() in ("content-type", "accept")}
                connection.request(self.command, self.path, body=body, headers=headers)
                answer = connection.getresponse()
                data = answer.read()
                connection.close()
                self.send_response(answer.status)
                for k, v in answer.getheaders():
                    if k.lower() in ("content-type", "retry-after"):
                        self.send_header(k, v)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def do_GET(self):
                if self.path.startswith("/v1/"):
                    return self.forward()
                plain = pathlib.Path(self.translate_path(self.path))
                if plain.is_dir():
                    plain = plain / "index.html"
                accepted = self.headers.get("Accept-Encoding", "")
                for suffix, coding in ((".br", "br"), (".gz", "gzip")):
                    packed = plain.with_name(plain.name + suffix)
                    if coding in accepted and packed.is_file():
                        data = packed.read_bytes()
                        self.send_response(200)
                        self.send_header("Content-Type",
                                         self.extensions_map.get(plain.suffix, "text/plain"))
                        self.send_header("Content-Encoding", coding)
                        self.send_header("Content-Length", str(len(data)))
                        self.end_headers()
                        self.wfile.write(data)
                        return None
                return super().do_GET()

            def do_POST(self):
                return self.forward()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self) -> None:
        self.httpd.shutdown()
        self.httpd.server_close()


def native(*args: str, workdir: pathlib.Path) -> subprocess.CompletedProcess:
    """The desktop game, headless, with a data folder of its own."""
    binary = ROOT / "build" / "src" / "miro-run"
    return subprocess.run([str(binary), "--headless", "--data-dir", str(workdir / "native-data"),
                           *args], capture_output=True, text=True, timeout=600, check=True)


def native_events(*args: str, workdir: pathlib.Path) -> list[dict]:
    out = native("--events", "-", *args, workdir=workdir).stdout
    return [json.loads(line) for line in out.splitlines() if line.startswith("{")]


def native_dump(frame: int, *args: str, workdir: pathlib.Path) -> dict:
    file = workdir / f"dump-{frame}.json"
    native("--frames", str(frame), "--dump", f"{frame}:{file}", *args, workdir=workdir)
    return json.loads(file.read_text())


def find(tree: dict, path: str) -> dict | None:
    """The object at the end of a path of names (each found at any depth below the last)."""
    names = path.split("/")

    def below(node, name):
        for child in node.get("children", []):
            if child.get("name") == name:
                return child
            found = below(child, name)
            if found:
                return found
        return None

    node = {"children": tree["objects"]}
    for name in names:
        node = below(node, name)
        if node is None:
            return None
    return node


def centre(node: dict, ratio: float) -> tuple[float, float]:
    """The middle of a UI element's rect (screen pixels) in the page's CSS pixels."""
    x, y, w, h = node["rect"]
    return (x + w / 2) / ratio, (y + h / 2) / ratio


def fixture_content(workdir: pathlib.Path) -> pathlib.Path:
    """The game's content with a run the suite can count on: the blocks and the recipe of a car
    on the start area's ground (the running character picks them up by itself), and after the
    start area only areas without floor, so that the run ends in a fall, whatever is crafted."""
    game = workdir / "fixture-assets"
    if game.exists():
        return game
    shutil.copytree(ROOT / "assets", game)
    start = json.loads((game / "maps" / "AreaStart.tmj").read_text())
    ident = 900
    for item, x in [("Item/BlockBlue", 1312), ("Item/BlockBlue", 1376), ("Item/BlockRed", 1440),
                    ("Item/RecipeCar", 1632)]:
        ident += 1
        start["layers"][2]["objects"].append({"id": ident, "name": f"Placed{ident}", "type": item,
                                              "point": True, "x": x, "y": 480, "width": 0,
                                              "height": 0})
    (game / "maps" / "AreaStart.tmj").write_text(json.dumps(start))
    empty = json.loads((game / "maps" / "AreaStart.tmj").read_text())
    for layer in empty["layers"]:
        if "data" in layer:
            layer["data"] = [0] * len(layer["data"])
        if "objects" in layer:
            layer["objects"] = []
    (game / "maps" / "Pit.tmj").write_text(json.dumps(empty))
    (game / "templates" / "Area" / "Pit.json").write_text(json.dumps(
        {"name": "Pit", "components": [{"type": "AreaBehaviour", "tilemapFloor": "Floor#TileMap"}],
         "map": {"file": "Pit.tmj", "origin": [-9.6, -5.4]}}))
    (game / "data" / "Stage" / "PitList.json").write_text(json.dumps(
        {"ListAreaPrefabs": ["Area/Pit"] * 5}))
    (game / "data" / "Stage" / "PitStage.json").write_text(json.dumps(
        {"AreaSelectDatas": [{"RateSelect": 1, "AreaPrefabData": "Stage/PitList"}]}))
    settings = json.loads((game / "data" / "Stage" / "GameStageSettingData.json").read_text())
    settings["StageDatas"] = ["Stage/PitStage"] * 3
    # A player's first run (a run from the title on a fresh store) starts on the same areas.
    settings["AreaPrefabDatasFirstRun"] = []
    (game / "data" / "Stage" / "GameStageSettingData.json").write_text(json.dumps(settings))
    return game


def page_with_assets(dist: pathlib.Path, assets: pathlib.Path, out: pathlib.Path) -> pathlib.Path:
    """A copy of the built page whose assets are `assets`, packed as tools/web.sh packs them."""
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)
    stage = out / "stage"
    shutil.copytree(assets, stage / "assets")
    fonts = ROOT / "build-web" / "stage" / "assets" / "fonts"  # the cut fonts web.sh made
    shutil.copytree(fonts, stage / "assets" / "fonts", dirs_exist_ok=True)
    subprocess.run(["/usr/bin/python3", str(ROOT / "tools" / "web" / "pack.py"),
                    str(stage / "assets"), str(stage)], check=True)
    page = (dist / "index.html").read_text()
    for name in ("assets.js", "assets.data", "music.js", "music.data"):
        data = (stage / name).read_bytes()
        stem, _, ext = name.partition(".")
        hashed = f"{stem}.{hashlib.sha256(data).hexdigest()[:16]}.{ext}"
        (out / hashed).write_bytes(data)
        page = page.replace(_hashed_name(dist, name), hashed)
    shutil.rmtree(stage)
    for f in dist.iterdir():
        if f.name.startswith("miro-run.") and not f.name.endswith((".gz", ".br")):
            shutil.copy(f, out / f.name)
    (out / "index.html").write_text(page)
    return out


def _hashed_name(dist: pathlib.Path, name: str) -> str:
    stem, _, ext = name.partition(".")
    for f in dist.iterdir():
        if f.name.startswith(stem + ".") and f.name.endswith("." + ext):
            return f.name
    raise FileNotFoundError(name)


def scratch() -> pathlib.Path:
    return pathlib.Path(tempfile.mkdtemp(prefix="miro-web-test-"))
