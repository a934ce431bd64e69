#!/usr/bin/env bash
# Builds everything and runs every test. Under CI, warnings are errors, the
# whole suite runs again under AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/sanitize.sh asan, in build-asan),
# every fuzz target runs for 20 seconds from its seeds (scripts/fuzz.sh, in
# build-fuzz), a PDF is opened with `gio open` and from a file manager's
# menu on a virtual display (scripts/open_with.sh), and beside them the
# Debian package is built and installed into a throwaway system
# (scripts/package_test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVESSA_WERROR="$werror" >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
if [ "${CI:-}" = "true" ]; then
    # The package test mostly waits on the mirror and on dpkg, so it runs
    # while the sanitizer suite compiles; its report follows that suite's.
    bash scripts/package_test.sh >build/package_test.log 2>&1 &
    package=$!
    trap 'kill "$package" 2>/dev/null || true' EXIT
    status=0
    bash scripts/sanitize.sh asan || status=$?
    bash scripts/fuzz.sh 20 || status=1
    # A PDF opened as a desktop user opens it, on a virtual display.
    bash scripts/open_with.sh || status=1
    package_status=0
    wait "$package" || package_status=$?
    trap - EXIT
    cat build/package_test.log
    [ "$package_status" -eq 0 ] || status=1
    exit "$status"
fi
