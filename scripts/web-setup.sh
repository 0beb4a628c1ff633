#!/usr/bin/env bash
# Set-up of the web build: installs emscripten, chromium and the font subsetter from Debian,
# fetches the Debian source packages of the libraries the game links and builds each of them
# once for the web into the cache build-web/deps/ (a library already there is not built again).
# Nothing comes from anywhere but the Debian mirror the machine already uses.
#
#   scripts/web-setup.sh [BUILD_WEB_DIR]     (default: build-web)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build-web}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
src="$out/src"
prefix="$out/deps"
jobs="${WEB_JOBS:-4}"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

packages=(emscripten chromium python3-fonttools python3-brotli optipng vorbis-tools dpkg-dev
  rapidjson-dev libstb-dev libcli11-dev fonts-noto-cjk fonts-noto-color-emoji)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
updated=0
if [ ${#missing[@]} -gt 0 ]; then
  echo "web-setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  updated=1
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The libraries, as (cache stamp, Debian source package) pairs, in build order.
libs=(zlib:zlib libpng:libpng1.6 freetype:freetype sqlite:sqlite3 tinyxml2:tinyxml2
  sdl2:libsdl2 sdl2_image:libsdl2-image sdl2_ttf:libsdl2-ttf sdl2_mixer:libsdl2-mixer)

# Header-only libraries: copied from Debian's packages, so that the web build never sees the
# machine's own /usr/include.
mkdir -p "$prefix/include"
if [ ! -d "$prefix/include/rapidjson" ]; then
  cp -r /usr/include/rapidjson "$prefix/include/"
fi
if [ ! -d "$prefix/include/stb" ]; then
  cp -r /usr/include/stb "$prefix/include/"
fi
if [ ! -d "$prefix/include/CLI" ]; then
  cp -r /usr/include/CLI "$prefix/include/"
fi

need_sources=0
for entry in "${libs[@]}"; do
  [ -f "$prefix/.built-${entry%%:*}" ] || need_sources=1
done
if [ $need_sources -eq 0 ]; then
  exit 0
fi

# Source packages come from the same mirror as the binary ones: add a deb-src entry for it
# when the machine has none.
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  list=/etc/apt/sources.list.d/debian.sources
  if [ -f "$list" ]; then
    echo "web-setup: adding deb-src entries for the Debian mirror"
    sed -e 's/^Types: deb$/Types: deb-src/' "$list" | $sudo tee /etc/apt/sources.list.d/onemorebite-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list | $sudo tee /etc/apt/sources.list.d/onemorebite-src.list >/dev/null
  fi
  updated=0
fi
if [ $updated -eq 0 ]; then
  $sudo apt-get update -qq
fi

mkdir -p "$src" "$prefix"
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-stable}")"
export NODE_PATH=/usr/share/nodejs

# Unpacks the Debian source package $1 under src/ (patches applied) and prints its directory.
fetch() {
  local pkg="$1"
  local dir
  dir="$(find "$src" -maxdepth 1 -type d -name "$pkg-*" | head -n 1)"
  if [ -z "$dir" ]; then
    # The newest source first; a mirror without the security archive's sources still has
    # the release's own.
    (cd "$src" && { apt-get source -qq "$pkg" >/dev/null 2>&1 ||
      apt-get source -qq "$pkg/$codename" >/dev/null 2>&1; }) || {
      echo "web-setup: apt-get source $pkg failed" >&2
      exit 1
    }
    dir="$(find "$src" -maxdepth 1 -type d -name "$pkg-*" | head -n 1)"
  fi
  echo "$dir"
}

cmake_web() {
  emcmake cmake "$@" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF >/dev/null
}

build_one() {
  local name="$1" pkg="$2"
  local dir log
  dir="$(fetch "$pkg")"
  log="$out/logs/$name.log"
  mkdir -p "$out/logs"
  echo "web-setup: building $name from $(basename "$dir") (log: $log)"
  set +e
  (
    set -e
    cd "$dir"
    case "$name" in
      zlib)
        rm -rf web-build && mkdir web-build && cd web-build
        CHOST=wasm32 emconfigure ../configure --static --prefix="$prefix"
        emmake make -j"$jobs" libz.a
        emmake make install
        ;;
      libpng)
        rm -rf web-build && mkdir web-build && cd web-build
        cmake_web .. -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
          -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
          -DZLIB_INCLUDE_DIR="$prefix/include" -DCMAKE_POLICY_DEFAULT_CMP0074=NEW
        cmake --build . -j"$jobs"
        cmake --install .
        ;;
      freetype)
        rm -rf web-build && mkdir web-build && cd web-build
        cmake_web .. -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
          -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON \
          -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
          -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include"
        cmake --build . -j"$jobs"
        cmake --install .
        ;;
      sqlite)
        rm -rf web-build && mkdir web-build && cd web-build
        # The amalgamation is all a static library needs; no threads, no extension loading.
        if [ ! -f ../sqlite3.c ]; then
          (cd .. && ./configure >/dev/null && make sqlite3.c >/dev/null)
        fi
        emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
          -c ../sqlite3.c -o sqlite3.o
        emar rcs libsqlite3.a sqlite3.o
        install -d "$prefix/lib" "$prefix/include"
        install -m 644 libsqlite3.a "$prefix/lib/"
        install -m 644 ../sqlite3.h ../sqlite3ext.h "$prefix/include/"
        ;;
      tinyxml2)
        rm -rf web-build && mkdir web-build && cd web-build
        em++ -O2 -c ../tinyxml2.cpp -o tinyxml2.o
        emar rcs libtinyxml2.a tinyxml2.o
        install -d "$prefix/lib" "$prefix/include"
        install -m 644 libtinyxml2.a "$prefix/lib/"
        install -m 644 ../tinyxml2.h "$prefix/include/"
        ;;
      sdl2)
        rm -rf web-build && mkdir web-build && cd web-build
        cmake_web .. -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
          -DSDL_PTHREADS=OFF
        cmake --build . -j"$jobs"
        cmake --install .
        ;;
      sdl2_image)
        rm -rf web-build && mkdir web-build && cd web-build
        # PNG through libpng, as Debian's own build decodes it; the other formats are unused.
        cmake_web .. -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
          -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF \
          -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SVG=OFF \
          -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_LBM=OFF \
          -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF \
          -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_INSTALL=ON -DSDL2_DIR="$prefix/lib/cmake/SDL2" \
          -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" \
          -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
        cmake --build . -j"$jobs"
        cmake --install .
        ;;
      sdl2_ttf)
        rm -rf web-build && mkdir web-build && cd web-build
        cmake_web .. -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
          -DSDL2TTF_INSTALL=ON -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" \
          -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" -DSDL2_DIR="$prefix/lib/cmake/SDL2"
        cmake --build . -j"$jobs"
        cmake --install .
        ;;
      sdl2_mixer)
        rm -rf web-build && mkdir web-build && cd web-build
        cmake_web .. -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
          -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF \
          -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF \
          -DSDL2MIXER_WAVE=ON -DSDL2MIXER_INSTALL=ON -DSDL2_DIR="$prefix/lib/cmake/SDL2"
        cmake --build . -j"$jobs"
        cmake --install .
        ;;
    esac
  ) >"$log" 2>&1
  local rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    echo "web-setup: building $name failed; the end of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
  touch "$prefix/.built-$name"
}

for entry in "${libs[@]}"; do
  name="${entry%%:*}"
  if [ ! -f "$prefix/.built-$name" ]; then
    build_one "$name" "${entry#*:}"
  fi
done
echo "web-setup: libraries ready in $prefix"
