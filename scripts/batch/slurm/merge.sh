#!/usr/bin/env bash
# The job after the array (submit.sh): every part into OUTDIR/results.jsonl.
# Slurm runs a copy of this script, so submit.sh names the merger.
#   merge.sh OUTDIR MERGE_PARTS_PY
set -euo pipefail
exec python3 "$2" "$1"
