#!/bin/bash
# Times our PCX decode against netpbm's pcxtoppm on the same 12-megapixel
# 256-colour and 16-colour files. Goal: ours at least 5 x faster.
#   whole process: our small decode command against the pcxtoppm command, best of 5;
#   decode: our read + decode inside a warm process (best of 5) against the same
#           pcxtoppm command (which cannot be timed without its start and output).
# Usage: bench/pcx_tiff/run_pcx.sh [BUILD_DIR]   (configured with -DLUMENO_BUILD_BENCHMARKS=ON)
set -eu
BUILD=${1:-build}
BIN="$BUILD/bench/pcx_tiff"
cmake --build "$BUILD" --target pcx_make pcx_decode >/dev/null
command -v pcxtoppm >/dev/null || { echo "pcxtoppm (netpbm) not installed"; exit 1; }
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT

# Milliseconds of the best of 5 runs of a command, timed without forking a clock.
best_of_5() {
  local best="" start end t
  for _ in 1 2 3 4 5; do
    start=$EPOCHREALTIME
    "$@" >/dev/null
    end=$EPOCHREALTIME
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }')
    best=$(awk -v t="$t" -v b="${best:-$t}" 'BEGIN { print (t < b) ? t : b }')
  done
  echo "$best"
}

for kind in 256 16; do
  file="$DIR/test$kind.pcx"
  "$BIN/pcx_make" "$kind" 4000 3000 "$file"
  ours=$(best_of_5 "$BIN/pcx_decode" "$file")
  theirs=$(best_of_5 pcxtoppm "$file")
  decode=$("$BIN/pcx_decode" "$file" 5)
  printf '%s colours, 4000x3000, %s bytes: pcxtoppm %s ms; ours: process %s ms (ratio %s), decode %s ms (ratio %s); goal >= 5\n' \
    "$kind" "$(stat -c %s "$file")" "$theirs" "$ours" \
    "$(awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "%.1f", a / b }')" "$decode" \
    "$(awk -v a="$theirs" -v b="$decode" 'BEGIN { printf "%.1f", a / b }')"
done
