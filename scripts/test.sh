#!/usr/bin/env bash
# Builds everything and runs every test. Under CI, warnings are errors, and
# the whole suite runs again under AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/sanitize.sh asan, in build-asan).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVESSA_WERROR="$werror" >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
if [ "${CI:-}" = "true" ]; then
    bash scripts/sanitize.sh asan
fi
