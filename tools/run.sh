#!/usr/bin/env bash
# Builds the game and starts it in a window. Installs what is missing first.
# Any options are passed on to miro-run (see ./tools/run.sh --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh play
# Only the game: the tests and benchmarks are built by tools/test.sh, which switches them back on.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMIRO_BUILD_TESTS=OFF -DMIRO_BUILD_BENCH=OFF -DMIRO_CHECK_HEADERS=OFF >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target miro-run
exec ./build/src/miro-run "$@"
