#!/usr/bin/env bash
# scripts/batch/slurm on a Slurm brought up for the test on 127.0.0.1: a job
# array over a few hundred files, one task requeued (killed and run again)
# mid-run, and the merged parts equal to one local run.
#   slurm_test.sh ORVESSA_CLI MAKE_BATCH_FILES SOURCE_DIR
set -euo pipefail
cli=$1 make=$2 src=$3
here=$(dirname "$0")
source "$here/batch_common.sh"
source "$here/slurm_up.sh"

for c in munged slurmctld slurmd sbatch scontrol python3; do
    command -v "$c" >/dev/null || skip "$c is not installed (scripts/deps.sh)"
done
[ "$(id -u)" -eq 0 ] || skip "slurmd runs jobs as their users, so it needs root"

work=$(mktemp -d)
trap 'slurm_down; rm -rf "$work"' EXIT
slurm_up
listens_on_loopback_only $(cat "$work"/run/*.pid)
make_files
hold

export ORVESSA_CLI=$cli
read -r array merge < <(bash "$src/scripts/batch/slurm/submit.sh" -n "$per_task" -c 1 \
    "$work/files/list.txt" "$work/out" scan)
wait_for_lines "$work/out/parts/000000.jsonl.partial"
release
# Kills the first task, blocked on the held file, and queues it again.
# Slurm holds a requeued job back for two minutes; once the killed run has
# ended, the test lets the retry start at once.
scontrol requeue "${array}_0"
for i in $(seq 100); do
    [ "$(squeue -h -j "${array}_0" -o %T)" = PENDING ] && break
    sleep 0.1
done
sleep "$(scontrol show config | awk '$1 == "KillWait" { print $3 }')"
scontrol update JobId="${array}_0" StartTime=now

for i in $(seq 600); do
    [ -z "$(squeue -h -j "$array,$merge" 2>/dev/null)" ] && break
    sleep 0.1
done
if [ ! -f "$work/out/results.jsonl" ]; then
    echo "no merged results" >&2
    tail -n 20 "$work"/out/logs/*.log "$work"/log/slurmctld.log >&2 || true
    exit 1
fi
grep -q "$held de $per_task archivo(s) ya tienen su línea" "$work/out/logs/task-0.log" ||
    { echo "the first task did not run again from its part:" >&2; cat "$work/out/logs/task-0.log" >&2; exit 1; }
check_results "$work/out/results.jsonl" "$work/out/parts/000000.jsonl"
