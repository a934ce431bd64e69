#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 (AddressSanitizer and
# UndefinedBehaviorSanitizer on our code) and runs each for SECONDS, as many
# at once as there are cores to run them (JOBS, by default every core the
# process may use). The targets are those fuzz/CMakeLists.txt lists, with
# their seeds: the documents fuzz/make_seeds writes, or a folder of
# fuzz/seeds/. What each finds is kept in build-fuzz/corpus/TARGET for the
# next run; crashes go to build-fuzz/artifacts/. Exits 1 if any target
# failed. CI runs it for a short time; a campaign runs it for longer.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-}"
jobs="${2:-$(nproc)}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ] || ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 SECONDS [JOBS]" >&2
    exit 2
fi

bash scripts/deps.sh

build=build-fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DORVESSA_SANITIZE=address,undefined,fuzzer-no-link \
    -DORVESSA_BUILD_FUZZ=ON -DORVESSA_BUILD_UI=OFF -DORVESSA_BUILD_TESTS=OFF \
    -DORVESSA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target fuzzers make_seeds

rm -rf "$build/seeds" "$build/logs"
mkdir -p "$build/seeds" "$build/artifacts" "$build/logs"
# The seeds' writer is not under test; the targets check for leaks.
ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/make_seeds" "$build/seeds"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1"
mapfile -t targets <"$build/fuzz/targets.txt"
run_one() {
    local name="$1" seeds="$2" dict="$3" max_len="$4"
    local from="$build/seeds"
    [ "$seeds" = pdf ] || from="fuzz/seeds/$seeds"
    # The first folder collects what the fuzzer finds, kept across runs.
    mkdir -p "$build/corpus/$name"
    "$build/fuzz/${name}_fuzzer" "$build/corpus/$name" "$from" \
        -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len="$max_len" \
        -dict="fuzz/$dict" -artifact_prefix="$build/artifacts/$name-" \
        -print_final_stats=1 >"$build/logs/$name.log" 2>&1 && echo 0 >"$build/logs/$name.rc" ||
        echo 1 >"$build/logs/$name.rc"
}
for line in "${targets[@]}"; do
    read -r name seeds dict max_len <<<"$line"
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    run_one "$name" "$seeds" "$dict" "$max_len" &
done
wait
status=0
for line in "${targets[@]}"; do
    read -r name _ <<<"$line"
    log="$build/logs/$name.log"
    [ "$(cat "$build/logs/$name.rc" 2>/dev/null)" = 0 ] || status=1
    runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
    took=$(grep -E '^stat::average_exec_per_sec' "$log" | awk '{print $2}')
    echo "== $name: ${runs:-0} runs, ${took:-0} a second"
    if grep -qE 'ERROR|orvessa fuzz check failed|Test unit written' "$log"; then
        grep -E 'ERROR|SUMMARY|orvessa fuzz check failed|Test unit written' "$log" || true
        status=1
    fi
done
[ "$status" -eq 0 ] || echo "A target failed; see $build/logs/ and $build/artifacts/." >&2
exit "$status"
