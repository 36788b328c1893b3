#!/usr/bin/env bash
# Builds the libraries of the web game with emscripten from Debian's source packages, once, into
# a cache that every later build (and every worktree pointed at the same cache) reuses.
#
#   tools/web/libraries.sh            prints the prefix (include/, lib/) on its last line
#
# MIRO_WEB_CACHE names the cache folder (default: ~/.cache/miro-run/web, shared by every
# checkout and clean clone of this user; an empty one builds everything again). Each set of
# recipes (this file's text and the source packages' versions) has a prefix of its own,
# libs-<hash>, so checkouts with different recipes can share one cache; a lock keeps two builds
# of one set from running at once. MIRO_JOBS sets the parallel jobs (default 4).
#
# The libraries: SDL2 (its Emscripten video, audio and input drivers), SDL2_image (stb_image
# for PNG, nanosvg for SVG, both inside its source), SDL2_ttf over FreeType, SDL2_mixer over
# libvorbisfile (the decoder the desktop game's Debian SDL2_mixer uses, so that both read the
# same sound lengths), pugixml (Tiled's XML files), Box2D, zlib, SQLite's amalgamation,
# mbedTLS's crypto and utf8proc; the
# header-only JSON, log and format libraries are copied from their Debian packages.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cache=${MIRO_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/miro-run/web}
jobs=${MIRO_JOBS:-4}
mkdir -p "$cache/src"
cache=$(cd "$cache" && pwd)

# Source package -> the folder its source unpacks to is found from its .dsc.
packages=(libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype box2d zlib sqlite3 mbedtls
  utf8proc libogg libvorbis pugixml)

exec 8>"$cache/lock"
flock 8

# A source package's newest version. (Read whole: a reader that stops early, such as head, can
# make the writer fail on a closed pipe, and a failed pipe stops this script.)
source_version() {
  local shown
  shown=$(apt-cache showsrc "$1" 2>/dev/null) || return 0
  sed -n 's/^Version: //p' <<<"$shown" | sed -n 1p
}
versions=""
for p in "${packages[@]}"; do
  v=$(source_version "$p")
  [ -n "$v" ] || { echo "web libraries: no source package $p (is there a deb-src entry? run tools/setup.sh web)" >&2; exit 1; }
  versions+="$p=$v "
done
hash=$( { cat "$0"; echo "$versions"; emcc --version | sed -n 1p; } | sha256sum | cut -c1-12)
prefix=$cache/libs-$hash
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

echo "web libraries: building into $prefix ($versions)" >&2
# What a stopped or failed build left (the lock says none is running).
for old in "$cache"/libs-*; do
  [ -e "$old/.complete" ] || rm -rf "$old"
done
rm -rf "$cache"/work-*
work=$cache/work-$hash
mkdir -p "$prefix/include" "$prefix/lib" "$work"

# Sources: downloaded once into the cache, unpacked (with Debian's patches) for each build.
for p in "${packages[@]}"; do
  v=$(source_version "$p")
  upstream=${v#*:}
  upstream=${upstream%-*}
  if ! ls "$cache/src/${p}_${upstream}"*.dsc >/dev/null 2>&1; then
    (cd "$cache/src" && apt-get source -q --download-only "$p=$v" >&2)
  fi
  dscs=("$cache/src/${p}_${upstream}"*.dsc)
  dsc=${dscs[0]}
  (cd "$work" && dpkg-source -q --no-check -x "$dsc" "$p" >/dev/null)
done

# emcc's optimiser (from -O2, also in the build systems' test programs) needs Debian's acorn.
export NODE_PATH=/usr/share/nodejs
export CFLAGS="-O2 -ffp-contract=off"
export CXXFLAGS="-O2 -ffp-contract=off"
cmake_lib() {  # source dir, then cmake options
  local src=$1
  shift
  emcmake cmake -S "$src" -B "$src/_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$src/_build.log" 2>&1 ||
    { tail -40 "$src/_build.log" >&2; exit 1; }
  cmake --build "$src/_build" -j "$jobs" >>"$src/_build.log" 2>&1 || { tail -40 "$src/_build.log" >&2; exit 1; }
  cmake --install "$src/_build" >>"$src/_build.log" 2>&1 || { tail -40 "$src/_build.log" >&2; exit 1; }
}
by_hand() {  # library name, then flags (-I, -D) and sources; compiled with emcc and archived
  local name=$1
  shift
  local flags=() sources=() objects=()
  for a in "$@"; do
    case $a in
      -*) flags+=("$a") ;;
      *) sources+=("$a") ;;
    esac
  done
  for c in "${sources[@]}"; do objects+=("$c.o"); done
  # The files compile side by side, MIRO_JOBS at a time.
  printf '%s\0' "${sources[@]}" |
    xargs -0 -P "$jobs" -I{} emcc $CFLAGS "${flags[@]}" -c {} -o {}.o || return 1
  emar rcs "$prefix/lib/lib$name.a" "${objects[@]}"
}

# zlib and libogg: their build systems do not take emscripten; their few files compile as they are.
(cd "$work/zlib" && by_hand z -I. -DHAVE_UNISTD_H adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c \
  gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c &&
  cp zlib.h zconf.h "$prefix/include/")
(cd "$work/libogg" &&
  sed -e 's/@INCLUDE_INTTYPES_H@/0/; s/@INCLUDE_STDINT_H@/1/; s/@INCLUDE_SYS_TYPES_H@/0/' \
    -e 's/@SIZE16@/int16_t/; s/@USIZE16@/uint16_t/; s/@SIZE32@/int32_t/; s/@USIZE32@/uint32_t/' \
    -e 's/@SIZE64@/int64_t/; s/@USIZE64@/uint64_t/' include/ogg/config_types.h.in >include/ogg/config_types.h &&
  by_hand ogg -Iinclude src/bitwise.c src/framing.c &&
  mkdir -p "$prefix/include/ogg" && cp include/ogg/ogg.h include/ogg/os_types.h include/ogg/config_types.h "$prefix/include/ogg/")
(cd "$work/libvorbis/lib" &&
  by_hand vorbis -I../include -I"$prefix/include" mdct.c smallft.c block.c envelope.c window.c lsp.c \
    lpc.c analysis.c synthesis.c psy.c info.c floor1.c floor0.c res0.c mapping0.c registry.c \
    codebook.c sharedbook.c lookup.c bitrate.c &&
  by_hand vorbisfile -I../include -I"$prefix/include" vorbisfile.c &&
  mkdir -p "$prefix/include/vorbis" && cp ../include/vorbis/codec.h ../include/vorbis/vorbisfile.h "$prefix/include/vorbis/")

# SQLite: the amalgamation is made from Debian's full source tree by its own makefile (a host
# build step), then compiled for the browser without threads or extension loading.
(cd "$work/sqlite3" && mkdir -p _host && cd _host && ../configure -q >/dev/null &&
  make -s sqlite3.c >/dev/null 2>&1 &&
  emcc $CFLAGS -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -DSQLITE_DEFAULT_LOCKING_MODE=1 \
    -c sqlite3.c -o sqlite3.o && emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o &&
  cp sqlite3.h sqlite3ext.h "$prefix/include/")

(cd "$work/utf8proc" && by_hand utf8proc -I. -DUTF8PROC_STATIC utf8proc.c && cp utf8proc.h "$prefix/include/")

# pkg-config files for the two the game's build finds that way.
mkdir -p "$prefix/lib/pkgconfig"
printf '%s\n' "prefix=$prefix" 'Name: libutf8proc' 'Description: utf8proc' 'Version: 2.8.0' \
  'Cflags: -I${prefix}/include -DUTF8PROC_STATIC' 'Libs: ${prefix}/lib/libutf8proc.a' \
  >"$prefix/lib/pkgconfig/libutf8proc.pc"
printf '%s\n' "prefix=$prefix" 'Name: vorbisfile' 'Description: vorbisfile' 'Version: 1.3.7' \
  'Cflags: -I${prefix}/include' \
  'Libs: ${prefix}/lib/libvorbisfile.a ${prefix}/lib/libvorbis.a ${prefix}/lib/libogg.a' \
  >"$prefix/lib/pkgconfig/vorbisfile.pc"

cmake_lib "$work/mbedtls" -DENABLE_TESTING=OFF -DENABLE_PROGRAMS=OFF -DUSE_STATIC_MBEDTLS_LIBRARY=ON \
  -DUSE_SHARED_MBEDTLS_LIBRARY=OFF -DMBEDTLS_FATAL_WARNINGS=OFF
cmake_lib "$work/pugixml" -DPUGIXML_BUILD_TESTS=OFF
cmake_lib "$work/box2d" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
# FreeType reads compressed fonts with the zlib built above (its own copy would be a second).
cmake_lib "$work/freetype" -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" \
  -DZLIB_INCLUDE_DIR="$prefix/include" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_lib "$work/libsdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF \
  -DSDL_THREADS=OFF
cmake_lib "$work/libsdl2-image" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_JPG=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
  -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF \
  -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF \
  -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
cmake_lib "$work/libsdl2-ttf" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a"
cmake_lib "$work/libsdl2-mixer" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_VORBIS=VORBISFILE -DSDL2MIXER_VORBIS_VORBISFILE_SHARED=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF \
  -DVorbis_vorbisfile_INCLUDE_PATH="$prefix/include" \
  -DVorbis_vorbisfile_LIBRARY="$prefix/lib/libvorbisfile.a"

# Header-only libraries, as Debian packs them (nlohmann-json3-dev, libspdlog-dev, libfmt-dev).
cp -r /usr/include/nlohmann /usr/include/spdlog /usr/include/fmt "$prefix/include/"

rm -rf "$work"
touch "$prefix/.complete"
echo "web libraries: done" >&2
echo "$prefix"
