#!/usr/bin/env bash
# Builds the game for web browsers (phones included) into build-web/dist/:
#
#   index.html                   the page (not cached: it names the others)
#   miro-run.<hash>.js, .wasm    the game, emscripten's script and module
#   assets.<hash>.js, .data      the assets the title needs, packed (the fonts cut down to what
#                                the game draws)
#   music.<hash>.js, .data       the music, packed apart: the page fetches it once the game runs
#   each beside its .gz and .br  precompressed, for servers that send them as they are
#
# Every name but index.html carries the first 16 hex digits of its content's SHA-256, so that
# a server may let browsers keep them for a year. Serve the folder over http(s) (the ranking
# server does: miro-rank-server --web build-web/dist, the game at /play/) and open the page.
#
#   tools/web.sh [--werror]
#
# Installs what it needs (tools/setup.sh web). The libraries are built once from Debian's source
# packages into a cache (MIRO_WEB_CACHE, default ~/.cache/miro-run/web; see tools/web/libraries.sh)
# and reused. MIRO_JOBS sets the parallel jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
for a in "$@"; do
  case $a in
    --werror) werror=ON ;;
    -h | --help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "tools/web.sh: unknown option $a (see --help)" >&2; exit 2 ;;
  esac
done
bash tools/setup.sh web
jobs=${MIRO_JOBS:-4}
export NODE_PATH=/usr/share/nodejs  # emcc's optimiser needs Debian's acorn

libs=$(MIRO_JOBS=$jobs bash tools/web/libraries.sh | tail -1)

echo "== web: the game =="
# A build made against another library set keeps what it found there: it is made anew.
if [ "$(cat build-web/game/.libraries 2>/dev/null)" != "$libs" ]; then
  rm -rf build-web/game
  mkdir -p build-web/game
  echo "$libs" >build-web/game/.libraries
fi
emcmake cmake -S . -B build-web/game -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DMIRO_WEB_LIBS="$libs" -DMIRO_WERROR=$werror -DMIRO_BUILD_TESTS=OFF -DMIRO_BUILD_BENCH=OFF \
  -DMIRO_CHECK_HEADERS=OFF >build-web/configure.log 2>&1 || { tail -30 build-web/configure.log >&2; exit 1; }
cmake --build build-web/game -j "$jobs" --target miro-run

echo "== web: the assets =="
stage=build-web/stage
rm -rf "$stage"
mkdir -p "$stage/assets"
cp -r assets/. "$stage/assets/"
/usr/bin/python3 tools/web/subset_fonts.py assets "$stage/assets/fonts"
/usr/bin/python3 tools/web/pack.py "$stage/assets" "$stage"
cp build-web/game/src/miro-run.js build-web/game/src/miro-run.wasm "$stage/"

echo "== web: the page =="
dist=build-web/dist
rm -rf "$dist"
mkdir -p "$dist"
/usr/bin/python3 - "$stage" "$dist" src/app/web/index.html <<'EOF'
import hashlib, json, pathlib, shutil, sys
stage, dist, page = map(pathlib.Path, sys.argv[1:])
names = {}
for name in ["miro-run.js", "miro-run.wasm", "assets.js", "assets.data", "music.js", "music.data"]:
    if not (stage / name).exists():
        continue  # no music
    data = (stage / name).read_bytes()
    stem, dot, ext = name.partition(".")
    hashed = f"{stem}.{hashlib.sha256(data).hexdigest()[:16]}.{ext}"
    (dist / hashed).write_bytes(data)
    names[name] = hashed
html = page.read_text()
assert "/*MIRO_FILES*/{}" in html and "/*MIRO_LATER*/[]" in html
html = html.replace("/*MIRO_FILES*/{}", json.dumps(names))
html = html.replace("/*MIRO_LATER*/[]", (stage / "later.json").read_text())
(dist / "index.html").write_text(html)
EOF
# Side by side, MIRO_JOBS at a time. The music (Ogg: compressed already, and not waited for)
# gets a quicker brotli: at the top quality it took a third of the build's compression time
# for 3 % less.
compress() {
  gzip -9 -n -k "$1"
  case $(basename "$1") in
    music.*) brotli -q 5 -w 24 -k "$1" ;;
    *) brotli -q 11 -k "$1" ;;
  esac
}
export -f compress
printf '%s\0' "$dist"/* | xargs -0 -n 1 -P "$jobs" bash -c 'compress "$0"'

ls -l "$dist" | awk 'NR>1 {printf "  %-40s %9d\n", $9, $5}'
echo "web: built $dist (serve it and open index.html; see README)"
