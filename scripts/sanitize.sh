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
# Warnings are not errors here: GCC's sanitizers bring false
# maybe-uninitialized warnings in Qt's and the standard library's headers.
# -O1 with line tables only, enough for the sanitizers' speed and reports:
# they keep their file and line, and the build takes half the time of
# -O2 -g. The benchmarks are left out; the plain build compiles them.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVESSA_WERROR=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DORVESSA_BUILD_BENCH=OFF -DORVESSA_SANITIZE="$sanitize" >/dev/null
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1"
# Qt, glib and MuPDF are not instrumented: TSan cannot see their own locks,
# so it would report the memory they touch through its interceptors. Races
# on our own data are still reported (a race on data handed to a posted
# Qt event is caught, the correct hand-over is not flagged). A child that
# the window forks may start threads before it execs.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0"
# Instrumented code runs several times slower.
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 1800
