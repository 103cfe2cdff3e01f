#!/bin/sh
# Links a resource-only DLL holding COUNT icon groups, each made from ICON.
# Usage: make_icon_dll.sh OUT.dll COUNT ICON.ico [x86_64|i686]
# Needs Debian's mingw-w64 (windres and ld); exits 77 when they are absent.
set -e
out=$1; count=$2; icon=$3; arch=${4:-x86_64}
command -v "$arch-w64-mingw32-windres" >/dev/null 2>&1 || exit 77
command -v "$arch-w64-mingw32-ld" >/dev/null 2>&1 || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$icon" "$work/icon.ico"
i=1
while [ "$i" -le "$count" ]; do
  echo "$i ICON \"icon.ico\"" >> "$work/icons.rc"
  i=$((i + 1))
done
(cd "$work" && "$arch-w64-mingw32-windres" icons.rc -O coff -o icons.o)
"$arch-w64-mingw32-ld" --dll -e 0 -o "$out" "$work/icons.o"
