#!/usr/bin/env bash
# Writes the small PNG files that seed the PNG fuzzer (scripts/fuzz.sh
# fuzz_png), one per colour type and layout, with netpbm's PNG writer.
# The tests build their own files; these are only seeds.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ppmpat -gingham2 -color=rgb:20/60/a0,rgb:f0/c0/10 -randomseed=1 16 12 >"$tmp/rgb.ppm"
pgmramp -lr 16 12 >"$tmp/grey.pgm"
pgmramp -tb 16 12 >"$tmp/alpha.pgm"
pnmtopng -force "$tmp/rgb.ppm" >rgb8.png
pnmtopng -force -interlace "$tmp/rgb.ppm" >rgb8_interlaced.png
pnmtopng "$tmp/rgb.ppm" >palette.png
pnmtopng -transparent rgb:20/60/a0 "$tmp/rgb.ppm" >palette_trns.png
pnmtopng -force "$tmp/grey.pgm" >grey8.png
pamdepth 3 "$tmp/grey.pgm" | pnmtopng -force >grey2.png
pamdepth 65535 "$tmp/rgb.ppm" | pnmtopng -force -alpha=<(pamdepth 65535 "$tmp/alpha.pgm") >rgba16.png
printf 'Title seed\nAuthor fuzz\n' >"$tmp/text"
pnmtopng -force -ztxt "$tmp/text" -alpha="$tmp/alpha.pgm" "$tmp/grey.pgm" >grey_alpha_ztxt.png
