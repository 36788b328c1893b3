#!/usr/bin/python3
"""Cuts the game's fonts down to what the web page needs, for the download.

    tools/web/subset_fonts.py ASSETS OUT

Reads ASSETS/fonts/fonts.json and writes each font it names into OUT with only these glyphs:

- every character the game's own text uses (the assets' JSON, and the sources' strings, where
  the screens' messages are), so nothing the game shows goes missing;
- what a typed name may hold, for the name entry: ASCII, Latin-1, Greek, Cyrillic, kana and
  the CJK punctuation, and the 2,965 kanji of JIS X 0208 level 1 in the default font; the
  fallback font keeps only what the default one lacks of the accented Latin (Vietnamese
  included), Greek and Cyrillic.

Uses Debian's fonttools (python3-fonttools).
"""
import json
import pathlib
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def game_text(root: pathlib.Path) -> set[int]:
    chars: set[int] = set()
    files = list((root / "assets").rglob("*.json")) + list((root / "src").rglob("*.cpp"))
    files += list((root / "src").rglob("*.h"))
    for f in files:
        chars.update(ord(c) for c in f.read_text(encoding="utf-8", errors="ignore"))
    return {c for c in chars if c >= 0x20}


def jis_level1_kanji() -> set[int]:
    chars = set()
    for row in range(0xB0, 0xD0):  # rows 16-47 of JIS X 0208, in EUC-JP
        for cell in range(0xA1, 0xFF):
            try:
                chars.add(ord(bytes([row, cell]).decode("euc_jp")))
            except UnicodeDecodeError:
                pass
    return chars


def spans(*ranges: tuple[int, int]) -> set[int]:
    return {c for low, high in ranges for c in range(low, high + 1)}


NAME_LETTERS = spans(
    (0x20, 0x7E), (0xA0, 0xFF),  # ASCII, Latin-1
    (0x370, 0x3FF), (0x400, 0x4FF),  # Greek, Cyrillic
    (0x3000, 0x303F), (0x3040, 0x309F), (0x30A0, 0x30FF),  # CJK punctuation, kana
    (0xFF01, 0xFF9F), (0x2010, 0x2027), (0x2030, 0x205E),  # full and half width, punctuation
)
FALLBACK_LETTERS = spans(
    (0x100, 0x24F), (0x1E00, 0x1EFF), (0x300, 0x36F),  # accented Latin, Vietnamese, marks
    (0x370, 0x3FF), (0x400, 0x4FF),
)


def cut(source: pathlib.Path, target: pathlib.Path, wanted: set[int]) -> int:
    font = TTFont(source)
    keep = sorted(c for c in wanted if c in font.getBestCmap())
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=keep)
    subsetter.subset(font)
    font.save(target)
    return len(keep)


def main() -> None:
    assets = pathlib.Path(sys.argv[1])
    out = pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    root = pathlib.Path(__file__).resolve().parents[2]
    listing = json.loads((assets / "fonts" / "fonts.json").read_text())
    text = game_text(root)
    default = assets / "fonts" / listing["default"]
    default_cmap = set(TTFont(default).getBestCmap())
    kept = cut(default, out / default.name, text | NAME_LETTERS | jis_level1_kanji())
    print(f"{default.name}: {kept} characters")
    for name in listing.get("fallbacks", []):
        # Only what the default font does not have: the fallback is asked for nothing else.
        wanted = {c for c in text | FALLBACK_LETTERS if c not in default_cmap}
        kept = cut(assets / "fonts" / name, out / name, wanted)
        print(f"{name}: {kept} characters")


if __name__ == "__main__":
    main()
