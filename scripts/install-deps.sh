#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when
# they are missing. Runs apt-get only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools
  libjpeg62-turbo-dev libcanberra-dev libxcb1-dev
  # HEIF/AVIF (HEVC through libde265, AV1 through dav1d and aom), JPEG XL, and every TIFF
  libheif-dev libjxl-dev libtiff-dev
  # PNG and WebP (with libwebpdemux for animations)
  libpng-dev libwebp-dev
  fonts-liberation xvfb xauth x11-utils dbus xdg-utils
  # update-desktop-database after association changes; the tests validate our desktop entries
  desktop-file-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  # reference tools the tests compare our codecs against
  imagemagick libjpeg-turbo-progs libtiff-tools libtiff-dev giflib-tools libgif-dev netpbm
  # the HEIF and JPEG XL encoders and reference decoders; vips for the HEIF benchmark
  libheif-examples libjxl-tools libvips-tools
  # cwebp, dwebp, img2webp, gif2webp, webpinfo; libspng for the PNG library benchmark
  webp libspng-dev
  # the print tests render the PDF pages they write and read their paper size
  poppler-utils
  # windres and a linker build resource-only DLLs for the icon tests
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
)
if [[ "${1:-}" == "--with-extras" ]]; then shift; packages+=("$@"); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
