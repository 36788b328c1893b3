#!/usr/bin/env bash
# Installs the Debian packages a job needs, and nothing when all of them are already there.
# Uses apt-get as root, sudo otherwise.
#
#   tools/setup.sh [play]    building and playing the game (tools/run.sh)
#   tools/setup.sh test      the above, and what the tests, the sanitizer build with its fuzz
#                            targets and the benchmark pass need (tools/test.sh)
#   tools/setup.sh tools     the above, and what authoring and measuring need: the Tiled editor
#                            (tools/export-tiled-fixtures.sh), the sound renderer's synthesiser,
#                            encoder and meter (tools/sound/render.py), ImageMagick for the contact
#                            sheets, valgrind for tools/perf.sh and tools/hud-cost.sh
#   tools/setup.sh web       the test group, and what the web build needs (tools/web.sh):
#                            emscripten, the tools that fetch and unpack Debian's source
#                            packages of the libraries (with a deb-src entry for bookworm main
#                            beside the binary one), the font subsetter and brotli
set -euo pipefail

group=${1:-play}

play=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev nlohmann-json3-dev libssl-dev libsqlite3-dev
  libcpp-httplib-dev libmbedtls-dev libutf8proc-dev zlib1g-dev libspdlog-dev libvorbis-dev
  libpugixml-dev  # Tiled's own .tmx, .tsx and .tx files
  libhiredis-dev libboost-dev  # the ranking server (hiredis, Boost.Beast), built with the game
  fonts-dejavu-core
)
test=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev  # the sanitizer build and the fuzz targets
  clang-format-14           # the format check
  ccache                    # the test command's compiler cache
  openssl                   # the save files' interop test
  xvfb xauth python3 python3-tk  # the window focus test
  redis-server redis-tools chromium wrk curl  # the ranking server's suites, board page and bench
  nginx-light ssl-cert util-linux  # the ranking server's deployment test (nginx in front, TLS)
)
web=(
  emscripten node-acorn  # the compiler; its optimiser needs acorn at -O2
  dpkg-dev               # apt-get source: the libraries are built from Debian's sources
  python3-fonttools      # pyftsubset: the fonts cut down to the glyphs the game draws
  brotli                 # the page's files precompressed beside gzip
  python3-websocket      # the browser suite drives Chromium over the DevTools protocol
)
tools=(
  tiled
  fluidsynth fluid-soundfont-gm vorbis-tools sox
  imagemagick valgrind
)

case $group in
  play) packages=("${play[@]}") ;;
  test) packages=("${play[@]}" "${test[@]}") ;;
  tools) packages=("${play[@]}" "${test[@]}" "${tools[@]}") ;;
  web) packages=("${play[@]}" "${test[@]}" "${web[@]}") ;;
  *) echo "usage: tools/setup.sh [play|test|tools|web]" >&2; exit 2 ;;
esac

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  as_root=(false)  # said below, only when something must be installed
fi

# The web build's libraries come from Debian's source packages: apt-get source needs a deb-src
# entry, the same archive as the binary packages' (bookworm main), in a file of its own.
sources_added=false
if [ "$group" = web ]; then
  src_list=/etc/apt/sources.list.d/miro-deb-src.sources
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    echo "setup: adding a deb-src entry for bookworm main ($src_list)"
    printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm' \
      'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
      "${as_root[@]}" tee "$src_list" >/dev/null
    sources_added=true
  fi
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  if $sources_added; then
    "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
  fi
  exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "${as_root[*]}" = false ]; then
  echo "setup: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
