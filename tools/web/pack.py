#!/usr/bin/python3
"""Packs the web game's assets as its page loads them, in two packages of emscripten's file
packager:

  assets.data, assets.js   all the game reads to show its title: loaded before it starts
  music.data, music.js     the music (sounds/BGM_*.ogg, most of the download): fetched once the
                           game runs, so that the title does not wait for it

    tools/web/pack.py ASSETS OUT

ASSETS is the assets folder as the page gets it (the fonts already cut). OUT gets the four files
(the music's two only when there is music) and later.json: the paths the music takes in the page's file system, which the page gives the
game (a file listed there and not yet written is on its way; see PageStillFetching).
"""
import json
import pathlib
import subprocess
import sys

PACKAGER = "/usr/share/emscripten/tools/file_packager.py"
LATER = "sounds/BGM_*.ogg"


def pack(data: pathlib.Path, script: pathlib.Path, preload: list[str], exclude: list[str]) -> None:
    command = ["/usr/bin/python3", PACKAGER, str(data), "--preload", *preload]
    if exclude:
        command += ["--exclude", *exclude]
    command += [f"--js-output={script}", "--no-node"]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def main() -> None:
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    assets, out = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    later = sorted(assets.glob(LATER))
    pack(out / "assets.data", out / "assets.js", [f"{assets}@/assets"], [f"{assets}/{LATER}"])
    paths = ["/assets/" + f.relative_to(assets).as_posix() for f in later]
    if paths:
        pack(out / "music.data", out / "music.js", [f"{f}@{p}" for f, p in zip(later, paths)], [])
    (out / "later.json").write_text(json.dumps(paths))


if __name__ == "__main__":
    main()
