#!/usr/bin/env bash
# Builds the libFuzzer targets with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs one of them for a while, seeded from tests/data and ../shared/fixtures.
#
#   scripts/fuzz.sh TARGET SECONDS [extra libFuzzer options]
#   scripts/fuzz.sh --list
#
# The limits make allocation bombs findings: inputs up to 1 MiB, at most 600 MB
# in one allocation and 1 GB resident. Findings (crash-*, oom-*, timeout-*,
# leak-*) land in build/fuzz/findings/TARGET; the grown corpus in
# build/fuzz/corpus/TARGET is kept between runs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
fixtures=$root/../shared/fixtures
data=$root/tests/data

# Target -> the folders its seeds come from (under tests/data and the fixtures).
declare -A seeds=(
  [fuzz_bmp]="bmp"
  [gif_codec_fuzzer]="gif"
  [gif_anim_fuzzer]="gif"
  [icons_fuzzer]="ico pe"
  [jpeg_fuzz]="jpeg"
  [metafile_fuzzer]="wmf emf"
  [fuzz_pcx]="pcx"
  [fuzz_tiff]="tiff"
  [heif_fuzzer]="heif"
  [jxl_fuzzer]="jxl"
  [libtiff_fuzzer]="libtiff tiff"
  [fuzz_png]="png"
  [fuzz_webp]="webp"
)

if [[ "${1:-}" == "--list" ]]; then
  printf '%s\n' "${!seeds[@]}" | sort
  exit 0
fi
if (($# < 2)); then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options] (--list for the targets)" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
if [[ -z "${seeds[$target]+x}" ]]; then
  echo "unknown target '$target'; one of: $(printf '%s ' "${!seeds[@]}")" >&2
  exit 2
fi
command -v clang++ >/dev/null || { echo "fuzzing needs clang (Debian package clang)" >&2; exit 2; }

echo "building $target with ASan + UBSan in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLUMENO_BUILD_FUZZERS=ON \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build "$build" --target "$target"
binary=$(find "$build/fuzz" -type f -name "$target" -perm -u+x | head -n 1)
[[ -n "$binary" ]] || { echo "no binary for $target" >&2; exit 1; }

corpus=$build/corpus/$target
seedDir=$build/seeds/$target
findings=$build/findings/$target
mkdir -p "$corpus" "$findings"
rm -rf "$seedDir"
mkdir -p "$seedDir"
n=0
for folder in ${seeds[$target]}; do
  for base in "$data/$folder" "$fixtures/$folder"; do
    [[ -d "$base" ]] || continue
    while IFS= read -r -d '' file; do
      n=$((n + 1))
      if [[ "$target" == jpeg_fuzz ]]; then
        # The last byte picks the options: one seed per colour count.
        for pick in 00 01 02 06; do
          { cat "$file"; printf "\\x$pick"; } >"$seedDir/$n-$pick"
        done
      else
        cp "$file" "$seedDir/$n"
      fi
    done < <(find "$base" -type f ! -name '*.md' ! -name '*.txt' ! -name '*.py' ! -name '*.sh' -size -1025k -print0)
  done
done
echo "$n seed files for $target"

export QT_QPA_PLATFORM=offscreen
cd "$findings"
exec "$binary" -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=600 -max_len=1048576 \
  -artifact_prefix="$findings/" "$@" "$corpus" "$seedDir"
