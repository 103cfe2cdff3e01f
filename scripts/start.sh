#!/usr/bin/env bash
# Installs what is missing, builds the browser and starts it on the sample folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMENO_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target lumeno
first=$(ls samples/*.jpg 2>/dev/null | head -n 1 || true)
exec ./build/release/src/app/lumeno ${first:+"$first"} "$@"
