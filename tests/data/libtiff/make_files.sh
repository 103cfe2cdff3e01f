#!/usr/bin/env bash
# Makes the small TIFF files of this folder, the kinds our own reader leaves
# to libtiff (fuzz seeds, read by the tests), with ImageMagick and tiffcp
# (libtiff-tools):
#   bash make_files.sh
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 24x16 gradient:red-blue -depth 8 -compress none "$work/rgb.tif"
convert -size 24x16 gradient:red-blue -depth 8 \( -size 24x16 gradient:white-black \) -alpha off -compose copy_opacity -composite -compress none "$work/rgba.tif"
convert -size 21x13 gradient:green-yellow -depth 16 -compress none "$work/deep.tif"
convert -size 24x16 gradient:red-blue -depth 8 -colorspace cmyk -compress none "$work/cmyk.tif"
tiffcp -c lzw:2 "$work/rgb.tif" rgb-lzw-predictor.tif
tiffcp -c zip "$work/rgb.tif" rgb-deflate.tif
tiffcp -c packbits "$work/rgb.tif" rgb-packbits.tif
tiffcp -c jpeg:60 -r 16 "$work/rgb.tif" rgb-jpeg-ycbcr.tif
tiffcp -t -w 16 -l 16 -p separate -c zip "$work/rgb.tif" rgb-tiled-planar.tif
tiffcp -c lzw "$work/rgba.tif" rgba-lzw.tif
tiffcp -c zip "$work/deep.tif" rgb16-deflate.tif
tiffcp -c lzw -t -w 16 -l 16 "$work/cmyk.tif" cmyk-tiled.tif
