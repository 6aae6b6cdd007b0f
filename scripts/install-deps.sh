#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-14 libclang-rt-14-dev
  # libraries of the core, the shell and the archiver
  nlohmann-json3-dev libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libglib2.0-dev
  libbrotli-dev libssl-dev libicu-dev libzstd-dev liblzma-dev libargon2-dev libsodium-dev zlib1g-dev
  # C++ tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # page build and end-to-end tests (node and npm come with the machine)
  chromium xvfb x11-xkb-utils xauth dbus-x11 libxtst-dev libxdamage-dev librsvg2-bin icnsutils imagemagick
  # the page's fallback fonts: Chinese, Indic and Arabic scripts, CJK file names, emoji
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  # FUSE as most desktops have it (its mount helper takes over plain `mount -t fuse`, which the drive tests avoid)
  fuse3
  # independent oracles and peer tools
  zstd xz-utils argon2 7zip libarchive-tools python3 python3-pycryptodome bc time groff-base
  sox espeak-ng flac pigz zopfli ghostscript zip unzip gzip hyperfine ripgrep
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
