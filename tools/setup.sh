#!/usr/bin/env bash
# Installs every Debian package that building, testing and playing the game need.
# Installs nothing when all of them are already there. Uses apt-get as root, sudo otherwise.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev nlohmann-json3-dev libssl-dev libsqlite3-dev
  libcpp-httplib-dev libicu-dev zlib1g-dev libspdlog-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core openssl valgrind xvfb xauth python3-tk python3
  tiled
  libicu-dev libhiredis-dev
  redis-server redis-tools chromium wrk
  libvorbis-dev
  # authoring the sounds (tools/sound/render.py): note data through a General MIDI soundfont,
  # encoded to Ogg Vorbis, measured with sox
  fluidsynth fluid-soundfont-gm vorbis-tools sox python3
  clang libclang-rt-14-dev
)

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
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
