#!/usr/bin/env bash
# Makes the small HEIF and AVIF files of this folder (fuzz seeds, read by the
# tests) with ImageMagick and libheif's heif-enc (libheif-examples):
#   bash make_files.sh
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 24x16 gradient:red-blue -depth 8 "$work/rgb.png"
# heif-enc reads 8- and 16-bit PNG only; ImageMagick would write so few greys as 4 bits.
convert -size 24x16 gradient:white-black -colorspace gray -depth 8 -define png:bit-depth=8 "$work/grey.png"
convert -size 24x16 gradient:red-blue -depth 8 \( -size 24x16 gradient:white-black \) -alpha off -compose copy_opacity -composite "PNG32:$work/alpha.png"
convert -size 21x13 gradient:green-yellow -depth 16 "$work/deep.png"
heif-enc -q 40 -o lossy.heic "$work/rgb.png"           # 8-bit HEVC, one tile behind a grid
heif-enc -q 40 -o alpha.heic "$work/alpha.png"         # with an alpha image
heif-enc -b 10 -q 40 -o deep10.heic "$work/deep.png"   # 10 bits, odd size
heif-enc -A -q 40 -o lossy.avif "$work/rgb.png"        # AV1
heif-enc -A -L -o grey-lossless.avif "$work/grey.png"  # lossless monochrome AV1
heif-enc -A -q 40 -o alpha.avif "$work/alpha.png"      # AV1 with alpha
