#!/usr/bin/env bash
# Builds in Release and runs every benchmark; each figure is a ratio against
# a reference measured in the same run. Writes the growth plot to
# docs/scan-growth.png and everything printed to build-bench/bench-results.txt.
# BENCH_RUNS sets the runs of each engine figure (5).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
if ! command -v gnuplot >/dev/null; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "gnuplot is missing. Run this as root (or with sudo)." >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gnuplot-nox
fi

build=build-bench
runs=${BENCH_RUNS:-5}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVESSA_BUILD_TESTS=OFF -DORVESSA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target \
    bench_engine bench_batch bench_ui bench_glyph_window bench_render bench_recognise bench_first_paint bench_window_bare bench_window_label bench_window_app

export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

# Other work on a shared machine takes the second core from the parallel
# scan. As root, each benchmark runs in a scheduling group of its own (a
# Linux autogroup) at raised priority, so the ratios are the machine's own.
measured() {
    if [ "$(id -u)" -eq 0 ] && [ -e /proc/self/autogroup ]; then
        setsid --wait bash -c 'echo -15 > /proc/self/autogroup 2>/dev/null || true; exec "$@"' _ "$@" &
        local child=$!
        trap 'kill -- -'"$child"' 2>/dev/null; exit 130' INT TERM
        wait "$child"
        trap - INT TERM
    else
        "$@"
    fi
}

results="$build/bench-results.txt"
growth="$build/growth.dat"
{
    echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(free -g | awk '/^Mem:/ {print $2}') GiB RAM"
    echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
    awk -v n="$(nproc)" '$1 > 0.3 * n { print "note: the machine is busy with other work" }' /proc/loadavg
    echo
    measured "$build/bench/bench_engine" --runs "$runs" --growth-data "$growth"
    echo
    # BENCH_BATCH_FILES small files (10000) in one call of orvessa-cli.
    measured "$build/bench/bench_batch" --files "${BENCH_BATCH_FILES:-10000}"
    echo
    measured "$build/bench/bench_ui" --runs 3
    echo
    measured "$build/bench/bench_glyph_window" --runs 9
    echo
    measured "$build/bench/bench_render"
    echo
    # The real file it reads comes from the shared corpus beside the repository, when there is one.
    measured "$build/bench/bench_recognise" --runs "${BENCH_OCR_RUNS:-1}" --corpus "$(cd .. && pwd)/shared/corpus"
    echo
    measured "$build/bench/bench_first_paint" "$build/bench/bench_window_bare" "$build/bench/bench_window_app" \
        "$build/bench/bench_window_label" --runs 7
    echo
    # The scan reads with a document on each core and the window reads the
    # fonts on a second thread: their figures again on two cores, where the
    # machine has more.
    if [ "$(nproc)" -gt 2 ]; then
        cpus=()
        for part in $(taskset -pc $$ | sed 's/.*: //' | tr ',' ' '); do
            if [[ $part == *-* ]]; then
                for ((c = ${part%-*}; c <= ${part#*-}; c++)); do cpus+=("$c"); done
            else
                cpus+=("$part")
            fi
        done
        first_two="${cpus[0]},${cpus[1]}"
        measured taskset -c "$first_two" "$build/bench/bench_engine" --runs "$runs" --only scan
        echo
        measured taskset -c "$first_two" "$build/bench/bench_first_paint" "$build/bench/bench_window_bare" \
            "$build/bench/bench_window_app" "$build/bench/bench_window_label" --runs 7
        echo
    fi
    echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
} | tee "$results"

gnuplot <<EOF
set terminal pngcairo size 800,480 font "sans,11"
set output "docs/scan-growth.png"
set title "Scan time against pages (1 finding a page)"
set xlabel "pages"
set ylabel "wall time (s)"
set key top left
set grid
set xrange [0:*]
set yrange [0:*]
plot "$growth" using 1:3 with linespoints lw 2 pt 7 title "one-thread extraction (reference)", \
     "$growth" using 1:2 with linespoints lw 2 pt 5 title "orvessa scan"
EOF

echo
echo "Figures:"
grep '^| ' "$results" | awk '!(/^\| figure/ && seen++)' | sed '1a|---|---|---|---|---|---|'
echo "Plot: docs/scan-growth.png"
