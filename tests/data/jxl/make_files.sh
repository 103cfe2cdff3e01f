#!/usr/bin/env bash
# Makes the small JPEG XL files of this folder (fuzz seeds, read by the
# tests) with ImageMagick and cjxl (libjxl-tools):
#   bash make_files.sh
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 24x16 gradient:red-blue -depth 8 "$work/rgb.ppm"
convert -size 24x16 gradient:red-blue -depth 8 \( -size 24x16 gradient:white-black \) -alpha off -compose copy_opacity -composite "PNG32:$work/alpha.png"
convert -size 21x13 gradient:green-yellow -depth 16 "$work/deep.ppm"
convert "$work/rgb.ppm" -quality 80 "$work/photo.jpg"
cjxl "$work/rgb.ppm" lossy.jxl -d 2            # VarDCT, bare codestream
cjxl "$work/rgb.ppm" lossless.jxl -d 0         # modular, bare codestream
cjxl "$work/alpha.png" alpha.jxl -d 1          # with alpha
cjxl "$work/deep.ppm" deep16.jxl -d 0          # 16 bits a sample
cjxl "$work/photo.jpg" jpeg-container.jxl      # a JPEG kept for reconstruction: container boxes
