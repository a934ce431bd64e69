#!/usr/bin/env bash
# Runs orvessa-cli over a list of PDFs as a Slurm job array, and merges the
# parts when every task has ended well.
#
#   submit.sh [-n FILES] [-c CPUS] [-0] LIST OUTDIR [COMMAND [OPTION...]]
#
# LIST names one PDF a line (-0: separated by NUL, as find -print0 gives
# them). Each task takes FILES of them (1000 by default) on CPUS cores
# (4), with COMMAND (scan by default) and its options, and appends their
# lines to OUTDIR/parts/NNNNNN.jsonl.partial, renamed to .jsonl when the
# task is done. A task that is killed or requeued resumes from its partial
# part. A job that depends on the array merges the parts into
# OUTDIR/results.jsonl. sbatch's own options come from its SBATCH_*
# variables (SBATCH_PARTITION, SBATCH_ACCOUNT, ...); ORVESSA_CLI names the
# program when it is not on the PATH. Prints the two job ids.
set -euo pipefail

files=1000 cpus=4 sep=()
while getopts "n:c:0" opt; do
    case "$opt" in
    n) files=$OPTARG ;;
    c) cpus=$OPTARG ;;
    0) sep=(-t '\0') ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ $# -lt 2 ]; then
    sed -n '2,17s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
list=$1 out=$2
shift 2
[ $# -gt 0 ] || set -- scan
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$out/slices" "$out/parts" "$out/logs"
out=$(cd "$out" && pwd)
if [ -n "$(ls -A "$out/slices")" ]; then
    echo "$out/slices ya tiene porciones: para reanudar, vuelva a lanzar sus tareas (README)" >&2
    exit 2
fi
split "${sep[@]}" -l "$files" -d -a 6 --additional-suffix=.list "$list" "$out/slices/"
tasks=$(find "$out/slices" -name '*.list' | wc -l)
[ "$tasks" -gt 0 ] || { echo "$list no nombra ningún archivo" >&2; exit 2; }

array=$(sbatch --parsable --job-name=orvessa --array=0-$((tasks - 1)) --cpus-per-task="$cpus" \
    --requeue --output="$out/logs/task-%a.log" --open-mode=append \
    "$here/task.sh" "$out" "$here/../merge_parts.py" "$@")
merge=$(sbatch --parsable --job-name=orvessa-merge --dependency=afterok:"${array%%;*}" \
    --output="$out/logs/merge.log" "$here/merge.sh" "$out" "$here/../merge_parts.py")
echo "$array $merge"
