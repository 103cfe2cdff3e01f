#!/bin/sh
# Prints the browser's listing figures for a folder of 10,000 pictures:
# the listing time, and how many of the folder's files are opened or looked
# at while listing and while selecting one file (traced with strace).
#   bench/browser/run.sh [BUILD_DIR]     (configured with -DLUMENO_BUILD_BENCHMARKS=ON)
set -e
build=${1:-build-bench}
bench="$build/bench/browser/browser_bench"
[ -x "$bench" ] || { echo "build $bench first (cmake -DLUMENO_BUILD_BENCHMARKS=ON)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dir="$work/pictures"
"$bench" --make "$dir"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen

"$bench" --benchmark_filter='BM_FileListReadsFolder|BM_WindowChangesToFolder|BM_SelectOneFile' \
  --benchmark_min_time=0.2

if ! command -v strace >/dev/null; then
  echo "strace not found (Debian package strace): file counts skipped"
  exit 0
fi
trace="$work/trace"
strace -f -qq -e trace=%file,read -o "$trace" "$bench" --select "$dir" picture04712.bmp
# Paths inside the folder touched between two markers, without the markers.
# $3 = "main" keeps the main thread's calls (the file list and the loading),
# "other" the background threads' (the folder tree's model learning which
# entries are folders); $4 = "open" keeps only opening calls.
main_tid=$(head -n 1 "$trace" | cut -d' ' -f1)
touched() {
  sed -n "\|$dir/$1|,\|$dir/$2|p" "$trace" |
    awk -v tid="$main_tid" -v who="$3" '(who == "main") == ($1 == tid)' |
    { if [ "$4" = open ]; then grep -E ' open(at)?\('; else cat; fi; } |
    grep -o "\"$dir/[^\"]*\"" | grep -v "/\.list-\|/\.select-" | sort -u
}
count() { touched "$@" | wc -l; }
echo "folder: $(ls "$dir" | wc -l) entries, 10000 of them pictures"
echo "listing: main thread opened $(count .list-begin .list-end main open) of the folder's files" \
  "and looked up $(count .list-begin .list-end main any) by name;" \
  "the folder tree's background reader looked up $(count .list-begin .list-end other any)"
echo "selecting one: main thread opened $(count .select-begin .select-end main open):" \
  "$(touched .select-begin .select-end main open | tr '\n' ' ')"
echo "  and looked up by name: $(touched .select-begin .select-end main any | tr '\n' ' ')"
