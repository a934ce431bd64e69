#!/usr/bin/env bash
# Builds Orvessa and starts the window, on the PDF named if one is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Warnings are errors only for CI's own build, which may have left that
# setting in the build folder's cache.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORVESSA_WERROR=OFF >/dev/null
cmake --build build -j"$(nproc)" --target orvessa
exec ./build/ui/orvessa "$@"
