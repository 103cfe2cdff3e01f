#!/usr/bin/env bash
# Installs what is missing, builds the browser with everything it ships (tips,
# manual, icons) and starts it on the sample folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
mkdir -p build/release
log=build/release/build.log
# The build speaks only when it fails, so the program's own words come through;
# one line first, since the first build takes a minute or more.
echo "Building Lumeno (log: $log)..." >&2
if ! { cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMENO_BUILD_TESTS=OFF &&
       cmake --build build/release --target lumeno; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "build failed (full log: $log)" >&2
  exit 1
fi
first=$(ls samples/*.jpg 2>/dev/null | head -n 1 || true)
exec ./build/release/src/app/lumeno ${first:+"$first"} "$@"
