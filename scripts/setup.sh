#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when any is missing.
# Runs apt-get through sudo when not root. Quiet when everything is already there.
# `setup.sh fuzz` also installs clang and its libFuzzer runtime, which only `make fuzz` needs.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libx11-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev zlib1g-dev
  libtinyxml2-dev rapidjson-dev libsqlite3-dev libcurl4-openssl-dev
  libstb-dev libfontconfig-dev libvorbis-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  fonts-noto-cjk fonts-noto-color-emoji
  default-jdk-headless
  ca-certificates openssl clang-format
  dpkg-dev lintian file appstream python3
  xvfb xdotool
)
# `setup.sh bench`: also what the benchmarks' references need (a virtual display and LÖVE).
if [ "${1:-}" = "bench" ]; then
  packages+=(xvfb xauth love)
fi
# `setup.sh clock`: faketime, for `make test-clock` only.
if [ "${1:-}" = "clock" ]; then
  packages+=(faketime)
fi
# `setup.sh fuzz`: clang and its libFuzzer runtime, for `make fuzz` only.
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
