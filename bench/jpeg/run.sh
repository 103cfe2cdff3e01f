#!/usr/bin/env bash
# Times loading a 12-megapixel JPEG through the control (jpeg_load_once)
# against the reference decoder writing PPM to /dev/null, on the same file,
# and shows the loader's peak memory against file size + 2 x decoded image.
#   bench/jpeg/run.sh [BUILD_FOLDER] [RUNS]
# Without a build folder it configures and builds build-jpeg with the
# benchmarks on. Goal: time ratio <= 1.15.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-jpeg}
runs=${2:-20}
width=4000
height=3000

if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q '^LUMENO_BUILD_BENCHMARKS:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -G Ninja -DLUMENO_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target jpeg_load_once jpeg_decode_bench >/dev/null
loader="$build/bench/jpeg/jpeg_load_once"
command -v djpeg >/dev/null || { echo "djpeg not found (Debian libjpeg-turbo-progs)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/photo12mp.jpg"
"$loader" --generate "$width" "$height" 90 "$file"
file_bytes=$(stat -c %s "$file")
echo "file: ${width}x${height}, quality 90, $file_bytes bytes"

ours=("$loader" "$file")
reference=(djpeg -outfile /dev/null "$file")

# Prints "median_ms min_ms" of column $2 of the times file $1 (microseconds).
stats() {
  cut -d' ' -f"$2" "$1" | sort -n |
    awk '{a[NR]=$1} END {m = (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2;
                         printf "%.1f %.1f\n", m / 1000, a[1] / 1000}'
}

# Times "$@" against the reference, alternating run by run so that load from
# the rest of the machine hits both alike (one warm-up each), and prints
# "ours_median ref_median ours_min ref_min" in ms.
compare() {
  local times="$work/times" i start mid end
  "$@" >/dev/null
  "${reference[@]}" >/dev/null
  : >"$times"
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null
    mid=$(date +%s%N)
    "${reference[@]}" >/dev/null
    end=$(date +%s%N)
    echo "$(( (mid - start) / 1000 )) $(( (end - mid) / 1000 ))" >>"$times"
  done
  local om omin rm rmin
  read -r om omin < <(stats "$times" 1)
  read -r rm rmin < <(stats "$times" 2)
  echo "$om $rm $omin $rmin"
}

report() {  # label ours_median ref_median ours_min ref_min
  awk -v l="$1" -v a="$2" -v b="$3" -v c="$4" -v d="$5" -v n="$runs" 'BEGIN {
    printf "%s\n  median of %d: ours %.1f ms  djpeg %.1f ms  ratio %.3f (goal <= 1.15)\n", l, n, a, b, a / b
    printf "  fastest:      ours %.1f ms  djpeg %.1f ms  ratio %.3f\n", c, d, c / d }'
}

if command -v hyperfine >/dev/null; then
  json="$work/hyperfine.json"
  hyperfine --warmup 1 --runs "$runs" --export-json "$json" \
    -n ours "${ours[*]}" -n djpeg "${reference[*]}" >/dev/null
  read -r a b c d < <(python3 -c "
import json
r = {x['command']: x for x in json.load(open('$json'))['results']}
print('%.1f %.1f %.1f %.1f' % (r['ours']['median'] * 1e3, r['djpeg']['median'] * 1e3,
                               r['ours']['min'] * 1e3, r['djpeg']['min'] * 1e3))")
else
  read -r a b c d < <(compare "${ours[@]}")
fi
report "load into the picture vs djpeg to /dev/null (hyperfine if present, else date loop):" "$a" "$b" "$c" "$d"

# Most of the difference is the kernel faulting in the 36 MB bitmap 4 KB page
# by page (the reference streams its rows out and never holds the image).
# For comparison only: the same loader with glibc putting large allocations
# on transparent huge pages.
read -r a b c d < <(compare env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "${ours[@]}")
report "same, large allocations on huge pages (GLIBC_TUNABLES=glibc.malloc.hugetlb=1):" "$a" "$b" "$c" "$d"

if [ -x /usr/bin/time ]; then
  peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}'; }
  peak_kb=$(peak "${ours[@]}")
  ref_kb=$(peak "${reference[@]}")
  image_kb=$(( width * height * 3 / 1024 ))
  budget_kb=$(( file_bytes / 1024 + 2 * image_kb ))
  awk -v p="$peak_kb" -v r="$ref_kb" -v b="$budget_kb" -v i="$image_kb" -v f="$((file_bytes / 1024))" 'BEGIN {
    printf "peak memory: ours %d KB  djpeg %d KB  (file %d KB, image %d KB)\n", p, r, f, i
    printf "  budget file + 2 x image = %d KB; ours uses %.2f of it\n", b, p / b }'
else
  echo "peak memory: /usr/bin/time missing (Debian package 'time')"
fi
