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
set -euo pipefail

group=${1:-play}

play=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev nlohmann-json3-dev libssl-dev libsqlite3-dev
  libcpp-httplib-dev libicu-dev zlib1g-dev libspdlog-dev libvorbis-dev
  libhiredis-dev  # the ranking server, built with the game
  fonts-dejavu-core
)
test=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev  # the sanitizer build and the fuzz targets
  clang-format-14           # the format check
  openssl                   # the save files' interop test
  xvfb xauth python3 python3-tk  # the window focus test
  redis-server redis-tools chromium wrk  # the ranking server's suites, board page and bench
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
  *) echo "usage: tools/setup.sh [play|test|tools]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "setup: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
