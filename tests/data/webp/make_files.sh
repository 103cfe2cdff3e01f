#!/usr/bin/env bash
# Writes the small WebP files that seed the WebP fuzzer (scripts/fuzz.sh
# fuzz_webp) with the format's own tools: lossy, lossless, with alpha, and
# animations of both kinds. The tests build their own files; these are only seeds.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ppmpat -gingham2 -color=rgb:20/60/a0,rgb:f0/c0/10 -randomseed=1 16 12 >"$tmp/a.ppm"
ppmpat -poles -color=rgb:a0/20/20,rgb:10/f0/10,rgb:00/00/ff -randomseed=2 16 12 >"$tmp/b.ppm"
pgmramp -lr 16 12 >"$tmp/alpha.pgm"
pamstack "$tmp/a.ppm" "$tmp/alpha.pgm" | pamtopam | sed '0,/TUPLTYPE/s/TUPLTYPE .*/TUPLTYPE RGB_ALPHA/' >"$tmp/a.pam"
cwebp -quiet -q 60 "$tmp/a.ppm" -o lossy.webp
cwebp -quiet -lossless "$tmp/a.ppm" -o lossless.webp
cwebp -quiet -q 60 "$tmp/a.pam" -o lossy_alpha.webp
cwebp -quiet -lossless -exact "$tmp/a.pam" -o lossless_alpha.webp
img2webp -lossless -d 80 "$tmp/a.ppm" -d 120 "$tmp/b.ppm" -o anim_lossless.webp
img2webp -lossy -q 50 -d 60 "$tmp/a.pam" -d 60 "$tmp/b.ppm" -o anim_lossy.webp
