#!/usr/bin/env bash
# HEIC, AVIF and JPEG XL to BMP on a 12-megapixel photo, whole process
# against whole process, medians of alternated runs:
#   HEIC, AVIF -> BMP  against  vips copy IN OUT.v   (goal <= 1.0)
#   JXL -> BMP         against  djxl IN OUT.ppm      (goal <= 1.0)
#   bench/heif_jxl/run.sh [BUILD_FOLDER] [RUNS]
# Ours is `lumeno --convert bmp` once the program lists the format, else the
# one-shot heif_jxl_to_bmp (the same picture classes and BMP writer).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench}
runs=${2:-15}
source "$root/bench/lib/alternate.sh"

if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q '^LUMENO_BUILD_BENCHMARKS:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMENO_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target lumeno heif_jxl_to_bmp jpeg_load_once >/dev/null
lumeno=$(find "$build/src/app" -maxdepth 1 -name lumeno -type f | head -1)
oneshot="$build/bench/heif_jxl/heif_jxl_to_bmp"
for tool in heif-enc cjxl djxl djpeg vips; do
  command -v "$tool" >/dev/null || { echo "$tool not found (libheif-examples, libjxl-tools, libjpeg-turbo-progs, libvips-tools)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
"$build/bench/jpeg/jpeg_load_once" --generate 4000 3000 95 "$work/photo.jpg"
djpeg -pnm "$work/photo.jpg" >"$work/photo.ppm"
heif-enc -q 60 -o "$work/photo.heic" "$work/photo.jpg" >/dev/null
heif-enc -A -q 70 -p speed=8 -o "$work/photo.avif" "$work/photo.jpg" >/dev/null
cjxl "$work/photo.ppm" "$work/photo.jxl" -d 1 >/dev/null 2>&1
mkdir -p "$work/out"

for kind in heic avif jxl; do
  file="$work/photo.$kind"
  # Every run writes a new file, as a conversion of a new photo does (a file
  # replaced is synced to disk first, which neither reference does).
  rm -f "$work/out/photo.bmp"
  if "$lumeno" --convert bmp --output "$work/out" "$file" >/dev/null 2>&1 && [ -f "$work/out/photo.bmp" ]; then
    ours() { rm -f "$work/out/photo.bmp"; "$lumeno" --convert bmp --output "$work/out" "$file"; }
    label="lumeno --convert bmp"
  else
    ours() { rm -f "$work/out/photo.bmp"; "$oneshot" "$file" "$work/out/photo.bmp"; }
    label="heif_jxl_to_bmp"
  fi
  if [ "$kind" = jxl ]; then
    reference() { rm -f "$work/out/reference.ppm"; djxl "$file" "$work/out/reference.ppm"; }
    refname="djxl IN OUT.ppm"
  else
    reference() { rm -f "$work/out/reference.v"; vips copy "$file" "$work/out/reference.v"; }
    refname="vips copy IN OUT.v"
  fi
  read -r a b c d < <(alternate "$runs" -- ours -- reference)
  awk -v k="$kind" -v l="$label" -v r="$refname" -v a="$a" -v b="$b" -v c="$c" -v d="$d" -v n="$runs" \
      -v s="$(stat -c %s "$file")" 'BEGIN {
    printf "%s (4000 x 3000, %d bytes): %s against %s\n", k, s, l, r
    printf "  median of %d: ours %.1f ms  reference %.1f ms  ratio %.3f (goal <= 1.0)\n", n, a, b, a / b
    printf "  fastest:      ours %.1f ms  reference %.1f ms  ratio %.3f\n", c, d, c / d }'
done
