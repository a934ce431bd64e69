#!/usr/bin/env bash
# scripts/batch/dask on a Dask scheduler and two workers brought up for the
# test on 127.0.0.1 without dashboards: client.map over slices of a few
# hundred files, the worker running the first slice killed mid-run, and
# the merged parts equal to one local run.
#   dask_test.sh ORVESSA_CLI MAKE_BATCH_FILES SOURCE_DIR
set -euo pipefail
cli=$1 make=$2 src=$3
here=$(dirname "$0")
source "$here/batch_common.sh"
source "$here/slurm_up.sh"  # free_port, alive
python=/usr/bin/python3  # Debian's, whose python3-distributed this needs
for c in dask-scheduler dask-worker "$python"; do
    command -v "$c" >/dev/null || skip "$c is not installed (scripts/deps.sh)"
done
"$python" -c 'import distributed' 2>/dev/null || skip "python3-distributed is not installed (scripts/deps.sh)"

work=$(mktemp -d)
groups=()  # each daemon leads its own process group, which goes whole
dask_down() {
    [ ${#groups[@]} -gt 0 ] || return 0
    local g i
    for g in "${groups[@]}"; do
        kill -- "-$g" 2>/dev/null || true
    done
    for i in $(seq 50); do
        alive "${groups[@]}" || return 0
        sleep 0.1
    done
    for g in "${groups[@]}"; do
        kill -9 -- "-$g" 2>/dev/null || true
    done
}
trap 'dask_down; rm -rf "$work"' EXIT

port=$(free_port)
address=tcp://127.0.0.1:$port
# Without a dashboard each still serves pages, on every address unless told.
setsid dask-scheduler --host 127.0.0.1 --port "$port" --no-dashboard --dashboard-address 127.0.0.1:0 \
    >"$work/scheduler.log" 2>&1 &
groups+=($!)
for w in 1 2; do
    setsid dask-worker "$address" --host 127.0.0.1 --no-dashboard --dashboard-address 127.0.0.1:0 --no-nanny \
        --nthreads 1 --name "w$w" --local-directory "$work/dask-$w" >"$work/worker-$w.log" 2>&1 &
    groups+=($!)
done
"$python" -c "from distributed import Client; Client('$address', timeout=30).wait_for_workers(2, timeout=30)"
listens_on_loopback_only "${groups[@]}"

make_files
hold
"$python" "$src/scripts/batch/dask/orvessa_dask.py" --scheduler "$address" --files "$per_task" --cli "$cli" \
    "$work/files/list.txt" "$work/out" scan >"$work/client.log" 2>&1 &
client=$!
wait_for_lines "$work/out/parts/000000.jsonl.partial"

# The worker whose orvessa-cli is blocked on the held file, killed with it.
killed=
for w in 1 2; do
    if ps -o args= -g "${groups[$w]}" | grep -q 'parts/000000\.jsonl\.partial'; then
        killed=$w
    fi
done
[ -n "$killed" ] || { echo "no worker runs the first slice" >&2; exit 1; }
release
kill -9 -- "-${groups[$killed]}"

status=0
wait "$client" || status=$?
if [ "$status" -ne 0 ]; then
    echo "the Dask run failed ($status):" >&2
    tail -n 30 "$work/client.log" "$work"/worker-*.log >&2
    exit 1
fi
other=$((3 - killed))
grep -q "$held de $per_task archivo(s) ya tienen su línea" "$work/worker-$other.log" ||
    { echo "the first slice did not run again from its part:" >&2; cat "$work/worker-$other.log" >&2; exit 1; }
check_results "$work/out/results.jsonl" "$work/out/parts/000000.jsonl"
