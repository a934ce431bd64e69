# Sourced by the batch tests: their files, the local run the engines'
# results must equal, and the file that holds a task mid-run until the test
# has killed it.
#   $cli: orvessa-cli   $make: make_batch_files   $work: the test's folder

count=300    # files
per_task=100
held=40      # in the first task's slice: the files before it are answered

skip() {
    echo "SKIP: $*"
    exit 77
}

# Fails unless every socket these processes listen on is on 127.0.0.1.
listens_on_loopback_only() {
    local pids sockets
    pids=$(IFS='|'; echo "$*")
    sockets=$(ss -ltnupH | grep -E "pid=($pids)," | awk '{ print $5 }')
    [ -n "$sockets" ] || { echo "nothing listens for $*" >&2; return 1; }
    if grep -v '^127\.0\.0\.1:' <<<"$sockets"; then
        echo "listening beyond 127.0.0.1" >&2
        return 1
    fi
}

# The files, their list, and the results of one local run over them all.
make_files() {
    mkdir -p "$work/files"
    "$make" "$work/files" "$count"
    "$cli" scan --jobs 1 --files-from "$work/files/list.txt" --results "$work/local.jsonl" >/dev/null 2>&1 ||
        [ $? -le 2 ]
    [ "$(wc -l <"$work/local.jsonl")" -eq "$count" ]
}

# Swaps the held file for a FIFO: opening it blocks until the test lets
# go of it, so the task that reaches it is caught mid-run.
hold() {
    held_file=$(sed -n "$((held + 1))p" "$work/files/list.txt")
    mv "$held_file" "$work/held.pdf"
    mkfifo "$held_file"
}

# Waits until the part has a line for every file before the held one.
wait_for_lines() {
    local part=$1 i
    for i in $(seq 300); do
        [ -f "$part" ] && [ "$(wc -l <"$part")" -ge "$held" ] && return 0
        sleep 0.1
    done
    echo "no task reached the held file; $part: $(wc -l <"$part" 2>/dev/null)" >&2
    return 1
}

# Puts the file back (its size and time as the local run saw them): the
# killed task stays blocked on the FIFO, its retry opens the file.
release() {
    mv "$work/held.pdf" "$held_file"
}

# The merged results equal the local run's, line for line, and the killed
# task's part holds each file of its slice once.
check_results() {
    local merged=$1 part=$2
    if ! diff <(sort "$work/local.jsonl") <(sort "$merged") >"$work/diff.txt"; then
        echo "the merged results differ from the local run's:" >&2
        head -c 2000 "$work/diff.txt" >&2
        return 1
    fi
    [ "$(wc -l <"$part")" -eq "$per_task" ] || { echo "$part: $(wc -l <"$part") lines" >&2; return 1; }
    [ "$(sort -u "$part" | wc -l)" -eq "$per_task" ] || { echo "$part repeats a line" >&2; return 1; }
    echo "merged $(wc -l <"$merged") lines, equal to the local run's"
}
