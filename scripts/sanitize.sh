#!/usr/bin/env bash
# Builds everything with a sanitizer in a build folder of its own and runs
# every test there: `asan` is AddressSanitizer with UndefinedBehaviorSanitizer,
# `tsan` is ThreadSanitizer. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
asan) sanitize=address,undefined ;;
tsan) sanitize=thread ;;
*)
    echo "usage: $0 asan|tsan" >&2
    exit 2
    ;;
esac
build="build-$1"

bash scripts/deps.sh
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVESSA_WERROR="$werror" \
    -DORVESSA_SANITIZE="$sanitize" >/dev/null
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
# Instrumented code runs several times slower; the tests' own limits stretch.
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 1800
