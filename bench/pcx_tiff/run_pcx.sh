#!/bin/sh
# Times our PCX decode against netpbm's pcxtoppm on the same 12-megapixel
# 256-colour and 16-colour files, whole processes both, best of 5 runs.
# Usage: bench/pcx_tiff/run_pcx.sh [BUILD_DIR]   (configured with -DLUMENO_BUILD_BENCHMARKS=ON)
# Goal: ours at least 5 x faster.
set -eu
BUILD=${1:-build}
BIN="$BUILD/bench/pcx_tiff"
cmake --build "$BUILD" --target pcx_make pcx_decode >/dev/null
command -v pcxtoppm >/dev/null || { echo "pcxtoppm (netpbm) not installed"; exit 1; }
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT

now_ms() { date +%s%N | awk '{ printf "%.3f", $1 / 1000000 }'; }
best_of_5() {
  best=""
  for i in 1 2 3 4 5; do
    start=$(now_ms)
    "$@" >/dev/null
    end=$(now_ms)
    t=$(echo "$end $start" | awk '{ printf "%.3f", $1 - $2 }')
    best=$(echo "$t ${best:-$t}" | awk '{ print ($1 < $2) ? $1 : $2 }')
  done
  echo "$best"
}

for kind in 256 16; do
  file="$DIR/test$kind.pcx"
  "$BIN/pcx_make" "$kind" 4000 3000 "$file"
  ours=$(best_of_5 "$BIN/pcx_decode" "$file")
  theirs=$(best_of_5 pcxtoppm "$file")
  inproc=$("$BIN/pcx_decode" "$file" 5)
  echo "$kind colours, 4000x3000, $(stat -c %s "$file") bytes: ours $ours ms (decode alone $inproc ms), pcxtoppm $theirs ms: pcxtoppm/ours = $(echo "$theirs $ours" | awk '{ printf "%.1f", $1 / $2 }') (goal >= 5)"
done
