#!/usr/bin/env bash
# One task of the array (submit.sh): its slice of the list into its part.
# Slurm runs a copy of this script, so submit.sh names the merger.
#   task.sh OUTDIR MERGE_PARTS_PY COMMAND [OPTION...]
set -euo pipefail
out=$1 merger=$2
shift 2
n=$(printf '%06d' "$SLURM_ARRAY_TASK_ID")
part="$out/parts/$n.jsonl"
[ -e "$part" ] && exit 0  # done before a requeue
status=0
"${ORVESSA_CLI:-orvessa-cli}" "$@" --jobs "${SLURM_CPUS_PER_TASK:-1}" \
    --files-from "$out/slices/$n.list" --results "$part.partial" >/dev/null || status=$?
# 1 and 2 are answers too: symbols found, or a file that failed, as its
# line says; the part must then hold every file's line.
[ "$status" -le 2 ] || exit "$status"
python3 "$merger" --check "$out/slices/$n.list" "$part.partial"
mv -f "$part.partial" "$part"
