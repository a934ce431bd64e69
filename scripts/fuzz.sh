#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 (AddressSanitizer and
# UndefinedBehaviorSanitizer on our code) and runs each for SECONDS, all at
# once. Seeds: the documents fuzz/make_seeds writes and ../shared/corpus/
# where it exists for the PDF targets, fuzz/seeds/ for the batch files'
# readers. Crashes go to build-fuzz/artifacts/; exits 1 if any.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "usage: $0 SECONDS" >&2
    exit 2
fi

bash scripts/deps.sh
for p in clang-14 libclang-rt-14-dev; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p"
    fi
done

build=build-fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DORVESSA_SANITIZE=address,undefined,fuzzer-no-link \
    -DORVESSA_BUILD_FUZZ=ON -DORVESSA_BUILD_UI=OFF -DORVESSA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target scan_fuzzer clean_fuzzer results_fuzzer file_list_fuzzer make_seeds

rm -rf "$build/seeds"
mkdir -p "$build/seeds" "$build/artifacts" "$build/logs"
# The seeds' writer is not under test; the targets check for leaks.
ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/make_seeds" "$build/seeds"
seed_dirs=("$build/seeds")
[ -d ../shared/corpus ] && seed_dirs+=(../shared/corpus)

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1"
pids=()
for target in scan clean; do
    # The first folder collects what the fuzzer finds, kept across runs.
    mkdir -p "$build/corpus/$target"
    "$build/fuzz/${target}_fuzzer" "$build/corpus/$target" "${seed_dirs[@]}" \
        -max_total_time="$seconds" -timeout=90 -rss_limit_mb=4096 -max_len=1048576 \
        -dict=fuzz/pdf.dict -artifact_prefix="$build/artifacts/$target-" \
        -print_final_stats=1 >"$build/logs/$target.log" 2>&1 &
    pids+=($!)
done
# The batch files' readers: small text seeds of their own, in fuzz/seeds/.
for target in results file_list; do
    mkdir -p "$build/corpus/$target"
    "$build/fuzz/${target}_fuzzer" "$build/corpus/$target" "fuzz/seeds/$target" \
        -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=4096 \
        -artifact_prefix="$build/artifacts/$target-" \
        -print_final_stats=1 >"$build/logs/$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
        status=1
    fi
done
for target in scan clean results file_list; do
    echo "== $target: $(grep -E '^stat::number_of_executed_units' "$build/logs/$target.log" | awk '{print $2}') runs"
    grep -E 'ERROR|SUMMARY|orvessa fuzz check failed|Test unit written' "$build/logs/$target.log" || true
done
[ "$status" -eq 0 ] || echo "A target failed; see $build/logs/ and $build/artifacts/." >&2
exit "$status"
