#!/bin/bash
# Builds and runs the GIF writing benchmark, times ImageMagick on the same
# picture, and prints the two ratios:
#   ours (octree + Floyd-Steinberg + LZW) / convert -colors 256 -dither FloydSteinberg  (goal <= 0.33)
#   giflib LZW / ours LZW on the same indices                                           (goal >= 1)
# Usage: bench/gif_write/run.sh [build folder]   (default: build-reduce beside the sources)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-$ROOT/build-reduce}"
RUNS="${RUNS:-3}"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DLUMENO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$BUILD" --target gif_write_bench -j6 >/dev/null
BENCH="$BUILD/bench/gif_write/gif_write_bench"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$BENCH" --write-photo "$WORK/photo.ppm"

# Best of RUNS wall-clock runs of the external command, in milliseconds.
best_ms() {
  local best=""
  for _ in $(seq "$RUNS"); do
    local t0 t1 ms
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
CONVERT_MS=$(best_ms convert "$WORK/photo.ppm" -colors 256 -dither FloydSteinberg "$WORK/im.gif")

"$BENCH" --benchmark_format=csv --benchmark_repetitions="$RUNS" \
  --benchmark_report_aggregates_only=true 2>/dev/null >"$WORK/bench.csv"
# Median real time (ms) of a benchmark from the CSV.
median_ms() {
  grep "^\"$1/.*_median\"" "$WORK/bench.csv" | head -1 | cut -d, -f3
}
OURS_MS=$(median_ms BM_OctreeFloydSteinbergLZW)
LZW_MS=$(median_ms BM_LZWEncode)
GIFLIB_MS=$(median_ms BM_GiflibLZWEncode)

echo "12-megapixel picture, best of $RUNS for convert, median of $RUNS for ours"
printf 'convert -colors 256 -dither FloydSteinberg: %8.1f ms\n' "$CONVERT_MS"
printf 'ours, octree + Floyd-Steinberg + LZW:       %8.1f ms\n' "$OURS_MS"
printf 'ours, LZW encoder:                          %8.1f ms\n' "$LZW_MS"
if [ -n "$GIFLIB_MS" ]; then
  printf 'giflib, LZW encoder (EGifPutLine):          %8.1f ms\n' "$GIFLIB_MS"
fi
awk -v o="$OURS_MS" -v c="$CONVERT_MS" \
  'BEGIN { printf "ratio ours / convert:      %.3f (goal <= 0.333)\n", o / c }'
if [ -n "$GIFLIB_MS" ]; then
  awk -v g="$GIFLIB_MS" -v l="$LZW_MS" \
    'BEGIN { printf "ratio giflib / ours (LZW): %.3f (goal >= 1)\n", g / l }'
fi
