#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build, test and run the program.
set -euo pipefail
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for pkg in git g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
           zlib1g-dev liblua5.4-dev lua5.4 libsdl2-dev libx11-dev libxss-dev clang libclang-rt-14-dev llvm lld \
           python3 python3-pil python3-numpy python3-scipy sox libsndfile1-dev ccache \
           xvfb xauth xdotool x11-apps x11-utils openbox imagemagick libpixman-1-dev \
           libjpeg62-turbo-dev libturbojpeg0-dev libsquish-dev libgif-dev \
           libfreetype-dev fonts-dejavu-core xfonts-base tidy libeigen3-dev \
           libcairo2-dev libbullet-dev libboost-graph-dev libnanoflann-dev libtinyobjloader-dev assimp-utils python3-meshio \
           libbox2d-dev valgrind; do
  have "$pkg" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
