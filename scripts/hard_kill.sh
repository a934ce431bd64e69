#!/usr/bin/env bash
# Kills `orvessa-cli clean` with SIGKILL at random moments, ROUNDS times with
# and ROUNDS times without an earlier copy (default 100), and checks that no
# partial copy is ever left at the output path. The test suite runs a few
# rounds; this is the long form. ORVESSA_KILL_SEED=N repeats a run.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds="${1:-100}"
if ! [[ "$rounds" =~ ^[0-9]+$ ]] || [ "$rounds" -eq 0 ]; then
    echo "usage: $0 [ROUNDS]" >&2
    exit 2
fi

bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target cli_tests orvessa-cli
ORVESSA_KILL_ROUNDS="$rounds" build/tests/cli/cli_tests --gtest_filter='CliHardKill.*'
