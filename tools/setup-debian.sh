#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, only those missing.
# Runs as root on a fresh Debian 12 machine; as another user it only reports what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libepoxy-dev libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0
  libfreetype-dev libopenjp2-7-dev libvorbis-dev libogg-dev fonts-dejavu-core
  xvfb xauth xdotool
  # Cross-checks in tests and the libraries the benchmarks compare against.
  zlib1g-dev libpng-dev liblua5.4-dev libxmp-dev libglu1-mesa-dev
  # The fuzz harnesses: clang with its libFuzzer and sanitizer runtimes; the format check.
  clang libclang-rt-14-dev clang-format
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing Debian packages (run as root to install): ${missing[*]}" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
