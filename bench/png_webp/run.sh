#!/usr/bin/env bash
# Whole process against whole process on a 12-megapixel photo-like picture,
# medians of alternated runs:
#   PNG -> BMP   against pngtopnm          goal <= 0.8
#   BMP -> PNG   against pnmtopng          goal <= 1.0, file no more than 5 % larger
#   WebP -> BMP  against dwebp -bmp        goal <= 1.0
#   bench/png_webp/run.sh [BUILD_FOLDER] [RUNS]
# Without a build folder it configures and builds build-bench. Once the
# program converts to PNG and WebP, LUMENO=path/to/lumeno times it instead
# of the one-shot converter.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench}
runs=${2:-9}

if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q '^LUMENO_BUILD_BENCHMARKS:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMENO_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target pngwebp_convert_once >/dev/null
once="$build/bench/png_webp/pngwebp_convert_once"
for tool in pngtopnm pnmtopng ppmtobmp cjpeg djpeg cwebp dwebp; do
  command -v "$tool" >/dev/null || { echo "$tool not found (Debian netpbm, libjpeg-turbo-progs, webp)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Smooth light, shapes and sensor noise, passed through JPEG at quality 90 as
# a camera's picture would be.
"$once" --generate 4000 3000 "$work/synthetic.ppm"
cjpeg -quality 90 "$work/synthetic.ppm" | djpeg >"$work/photo.ppm"
pnmtopng "$work/photo.ppm" >"$work/photo.png"
ppmtobmp "$work/photo.ppm" >"$work/photo.bmp" 2>/dev/null
cwebp -quiet -q 80 "$work/photo.ppm" -o "$work/photo.webp"
echo "photo: 4000 x 3000; PNG $(stat -c %s "$work/photo.png") bytes, WebP $(stat -c %s "$work/photo.webp") bytes"
export XDG_CONFIG_HOME="$work/config"

ms() {  # runs "$@" once, prints milliseconds
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

compare() {  # label goal "our command" "reference command"
  local label=$1 goal=$2 ours=$3 theirs=$4 a="" b="" i
  sh -c "$ours" >/dev/null 2>&1
  sh -c "$theirs" >/dev/null 2>&1
  for ((i = 0; i < runs; i++)); do
    a="$a $(ms sh -c "$ours")"
    b="$b $(ms sh -c "$theirs")"
  done
  local ma mb
  ma=$(echo "$a" | median)
  mb=$(echo "$b" | median)
  awk -v l="$label" -v a="$ma" -v b="$mb" -v g="$goal" -v n="$runs" 'BEGIN {
    printf "%-12s median of %d: ours %d ms, reference %d ms, ratio %.2f (goal <= %s)\n", l, n, a, b, a / b, g }'
}

# Every run writes a new file, ours and the reference's alike: replacing a
# file costs ours a flush to disk (so that a crash cannot lose the old one),
# which the tools never do.
if [ -n "${LUMENO:-}" ]; then
  ours_png2bmp="rm -f '$work/l.bmp' && cp '$work/photo.png' '$work/l.png' && '$LUMENO' --convert bmp '$work/l.png'"
  ours_bmp2png="rm -f '$work/l.png' && cp '$work/photo.bmp' '$work/l.bmp' && '$LUMENO' --convert png '$work/l.bmp'"
  ours_webp2bmp="rm -f '$work/w.bmp' && cp '$work/photo.webp' '$work/w.webp' && '$LUMENO' --convert bmp '$work/w.webp'"
  ours_png_out="$work/l.png"
else
  ours_png2bmp="rm -f '$work/ours.bmp' && '$once' png2bmp '$work/photo.png' '$work/ours.bmp'"
  ours_bmp2png="rm -f '$work/ours.png' && '$once' bmp2png '$work/photo.bmp' '$work/ours.png'"
  ours_webp2bmp="rm -f '$work/ours.bmp' && '$once' webp2bmp '$work/photo.webp' '$work/ours.bmp'"
  ours_png_out="$work/ours.png"
fi
compare "PNG -> BMP" 0.8 "$ours_png2bmp" "rm -f '$work/ref.pnm' && pngtopnm '$work/photo.png' >'$work/ref.pnm'"
compare "BMP -> PNG" 1.0 "$ours_bmp2png" "rm -f '$work/ref.png' && pnmtopng '$work/photo.ppm' >'$work/ref.png'"
awk -v a="$(stat -c %s "$ours_png_out")" -v b="$(stat -c %s "$work/ref.png")" 'BEGIN {
  printf "%-12s ours %d bytes, pnmtopng %d bytes, %+.1f %% (goal <= +5 %%)\n", "PNG size", a, b, (a / b - 1) * 100 }'
compare "WebP -> BMP" 1.0 "$ours_webp2bmp" "rm -f '$work/ref.bmp' && dwebp -quiet -bmp '$work/photo.webp' -o '$work/ref.bmp'"
