#!/usr/bin/env bash
# Whole-process resize of a 3000 x 2000 picture, ours against vips and
# ImageMagick on the same picture (ours reads it as BMP, they read it as PPM):
# Mitchell down to 600 x 400 (goal: ours <= 0.5 x the faster of the two) and
# up to 6000 x 4000, the median of RUNS runs each, the tools alternated run by
# run so that load from the rest of the machine hits all alike. Then the peak
# memory of ours against source + work image + destination.
#   bench/resample/run.sh [BUILD_FOLDER] [RUNS]
# Without a build folder it configures and builds build-resample with the
# benchmarks on. vips (Debian libvips-tools) is installed here when missing;
# the program itself never needs it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-resample}
runs=${2:-10}
width=3000
height=2000

if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q '^LUMENO_BUILD_BENCHMARKS:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENO_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target resample_once >/dev/null
ours_bin="$build/bench/resample/resample_once"
# The program itself, when it builds: its --convert mode runs the same Stretch.
program=""
if cmake --build "$build" --target lumeno >/dev/null 2>&1; then program="$build/src/app/lumeno"; fi

if ! command -v vips >/dev/null; then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends libvips-tools >/dev/null
fi
# ImageMagick 6 itself, not whatever "convert" a PATH may put first.
magick=$(command -v convert-im6.q16 || command -v magick || command -v convert)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$ours_bin" --generate "$width" "$height" "$work/in.bmp" "$work/in.ppm"
echo "picture: ${width}x${height}, $(stat -c %s "$work/in.bmp") bytes as BMP"
echo "vips: $(vips --version)"
echo "ImageMagick: $("$magick" -version | head -1)"

median() { sort -n | awk '{a[NR]=$1} END {m = (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2; printf "%.1f", m / 1e6}'; }

# compare LABEL W H VIPS_SCALE: times the three, alternated, RUNS times each.
compare() {
  local label=$1 w=$2 h=$3 scale=$4 i t0 t1 t2 t3
  local ours=("$ours_bin" "$work/in.bmp" "$work/ours.bmp" "$w" "$h" mitchell)
  local vips_cmd=(vips resize "$work/in.ppm" "$work/vips.ppm" "$scale" --kernel mitchell)
  local im_cmd=("$magick" "$work/in.ppm" -filter Mitchell -resize "${w}x${h}!" "$work/im.ppm")
  "${ours[@]}"; "${vips_cmd[@]}"; "${im_cmd[@]}"  # warm-up
  : >"$work/t_ours"; : >"$work/t_vips"; : >"$work/t_im"
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s%N); "${ours[@]}"
    t1=$(date +%s%N); "${vips_cmd[@]}"
    t2=$(date +%s%N); "${im_cmd[@]}"
    t3=$(date +%s%N)
    echo $((t1 - t0)) >>"$work/t_ours"; echo $((t2 - t1)) >>"$work/t_vips"; echo $((t3 - t2)) >>"$work/t_im"
  done
  local o v m
  o=$(median <"$work/t_ours"); v=$(median <"$work/t_vips"); m=$(median <"$work/t_im")
  awk -v l="$label" -v o="$o" -v v="$v" -v m="$m" -v n="$runs" 'BEGIN {
    f = (v < m) ? v : m
    printf "%s, median of %d:\n  ours %.1f ms  vips %.1f ms  ImageMagick %.1f ms  ours / faster = %.3f\n", l, n, o, v, m, o / f }'
}

compare "Mitchell ${width}x${height} -> 600x400 (goal: ratio <= 0.5)" 600 400 0.2
compare "Mitchell ${width}x${height} -> 6000x4000" 6000 4000 2

if [ -n "$program" ]; then
  # The same shrink through "lumeno --convert" (settings read from a scratch home).
  mkdir -p "$work/out" "$work/home"
  ours_bin_saved=$ours_bin
  cat >"$work/lumeno_resize" <<SCRIPT
#!/bin/sh
# resample_once's arguments: IN OUT W H FILTER
exec env XDG_CONFIG_HOME="$work/home" XDG_DATA_HOME="$work/home" "$program" --convert bmp --overwrite --jobs 1 \
  --output "$work/out" --resize "\$3x\$4" --filter "\$5" "\$1" >/dev/null
SCRIPT
  chmod +x "$work/lumeno_resize"
  ours_bin="$work/lumeno_resize"
  compare "lumeno --convert bmp --resize 600x400 --filter mitchell (goal: ratio <= 0.5)" 600 400 0.2
  ours_bin=$ours_bin_saved
fi

if [ -x /usr/bin/time ]; then
  peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}'; }
  for size in "600 400" "6000 4000"; do
    read -r w h <<<"$size"
    kb=$(peak "$ours_bin" "$work/in.bmp" "$work/ours.bmp" "$w" "$h" mitchell)
    src=$((width * height * 3 / 1024)); wrk=$((w * height * 3 / 1024)); dst=$((w * h * 3 / 1024))
    echo "peak memory ${w}x${h}: ours $kb KB; source $src + work $wrk + destination $dst = $((src + wrk + dst)) KB" \
         "(the program also holds the file it read and the file it writes)"
  done
else
  echo "peak memory: /usr/bin/time missing (Debian package 'time')"
fi
