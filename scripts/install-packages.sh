#!/usr/bin/env bash
# Installs every Debian package the program, its tests and the sample-course builder need.
# Installs only what is missing; uses sudo when not root.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-multimedia-dev libgl-dev
  libavcodec-dev libavformat-dev libavutil-dev libswresample-dev ffmpeg
  zlib1g-dev liblzma-dev libpulse-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth xdotool x11-apps x11-utils imagemagick libx11-dev
  pulseaudio pulseaudio-utils sox espeak-ng lame
  fontconfig fonts-dejavu-core fonts-arphic-uming fonts-wqy-microhei
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
