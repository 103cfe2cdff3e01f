#!/usr/bin/env bash
# Whole-process batch conversion of a folder of photos: `lumeno --convert`
# on all cores against the reference tools run one process a file under
# `xargs -P$(nproc)`, medians of alternated runs, then lumeno's scaling from 1 job to all
# cores and its peak memory.
#   bench/batch/run.sh [BUILD_FOLDER] [PHOTO_FOLDER]
# Without a photo folder it writes 40 synthetic photo-like JPEGs of 1 to 18
# megapixels (quality 90) into a temporary folder. Goals: GIF (octree palette,
# Floyd-Steinberg) <= 0.5 x ImageMagick; JPEG q75 <= 1.0 x djpeg | cjpeg
# -optimize; BMP <= 1.0 x djpeg -bmp; TIFF <= 1.0 x ImageMagick.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench}
photos=${2:-}
cores=$(nproc)

if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q '^LUMENO_BUILD_BENCHMARKS:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMENO_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target lumeno jpeg_load_once >/dev/null
lumeno=$(find "$build/src/app" -maxdepth 1 -name lumeno -type f | head -1)
for tool in djpeg cjpeg convert /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool not found" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "$photos" ]; then
  photos="$work/photos"
  mkdir -p "$photos"
  # 1 to 18 megapixels at 4:3, cycling.
  for ((i = 0; i < 40; i++)); do
    mp=$(( i % 18 + 1 ))
    w=$(awk -v m="$mp" 'BEGIN { printf "%d", sqrt(m * 1e6 * 4 / 3) }')
    h=$(( w * 3 / 4 ))
    "$build/bench/jpeg/jpeg_load_once" --generate "$w" "$h" 90 "$photos/photo$i.jpg"
  done
fi
count=$(find "$photos" -maxdepth 1 -name '*.jpg' | wc -l)
echo "$count photos in $photos, $cores cores"
# lumeno reads no saved settings of the user's here.
export XDG_CONFIG_HOME="$work/config"

# Seconds taken by "$@" (whole process), output thrown away.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  awk -v n="$(( end - start ))" 'BEGIN { printf "%.2f", n / 1e9 }'
}
out="$work/out"
fresh() { rm -rf "$out"; mkdir -p "$out"; }
list() { find "$photos" -maxdepth 1 -name '*.jpg' -print0; }

ours() {  # format [extra options]
  local format=$1
  shift
  fresh
  seconds "$lumeno" --convert "$format" --overwrite --output "$out" "$@" "$photos"/*.jpg
}
reference() {  # a shell command with $1 the source and $2 the output folder
  fresh
  seconds sh -c "find '$photos' -maxdepth 1 -name '*.jpg' -print0 |
    xargs -0 -P$cores -I{} sh -c '$1' _ {} '$out'"
}

# Each comparison alternates ours and the reference RUNS times (default 3) and
# compares the medians, so a burst of other load on the machine falls on both.
runs=${RUNS:-3}
median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

compare() {  # label goal "ours arguments" reference-command
  local label=$1 goal=$2 mine=$3 theirs=$4 a="" b="" i
  for ((i = 0; i < runs; i++)); do
    # shellcheck disable=SC2086
    a="$a $(ours $mine)"
    b="$b $(reference "$theirs")"
  done
  a=$(echo "$a" | median)
  b=$(echo "$b" | median)
  awk -v l="$label" -v g="$goal" -v a="$a" -v b="$b" -v n="$runs" 'BEGIN {
    printf "%-5s ours %6.2f s  reference %6.2f s  ratio %.2f (goal <= %s, median of %d)\n", l, a, b, a / b, g, n }'
}

compare GIF 0.5 "gif --gif-palette 6 --gif-dither 1" \
  'convert "$1" -dither FloydSteinberg -colors 256 "$2/$(basename "$1" .jpg).gif"'
compare JPEG 1.0 "jpg --jpeg-quality 75" 'djpeg "$1" | cjpeg -quality 75 -optimize > "$2/$(basename "$1")"'
compare BMP 1.0 "bmp" 'djpeg -bmp -outfile "$2/$(basename "$1" .jpg).bmp" "$1"'
compare TIFF 1.0 "tif" 'convert "$1" "$2/$(basename "$1" .jpg).tif"'

echo "scaling, JPEG -> BMP:"
one=""
for jobs in 1 2 4 8 16 32 64; do
  [ "$jobs" -gt "$cores" ] && jobs=$cores
  t=$(ours bmp --jobs "$jobs")
  [ -z "$one" ] && one=$t
  awk -v j="$jobs" -v t="$t" -v o="$one" 'BEGIN { printf "  %3d jobs %6.2f s  speed-up %.2f\n", j, t, o / t }'
  [ "$jobs" -eq "$cores" ] && break
done

for jobs in 1 "$cores"; do
  fresh
  kb=$(/usr/bin/time -f %M "$lumeno" --convert bmp --overwrite --jobs "$jobs" --output "$out" "$photos"/*.jpg 2>&1 >/dev/null | tail -1)
  echo "peak memory, $jobs jobs: $kb KB"
done
