#!/usr/bin/env python3
"""Merges the parts of a batch run into one results file.

    merge_parts.py OUTDIR
    merge_parts.py --check SLICE PART

OUTDIR/slices/NNNNNN.list holds each task's files and OUTDIR/parts/NNNNNN.jsonl
its results (orvessa-cli --results). The merge checks that every slice has
its part, and that each part answers every file of its slice exactly once,
then writes OUTDIR/results.jsonl: the parts' lines in slice order, written
to a temporary file, flushed and renamed, so that it is whole or absent.
Exits 1, naming the slice, when a part is missing, short or doubled.
--check checks one part so, before a task calls it done.
"""
import json
import os
import sys


def entries(slice_bytes):
    sep = b"\0" if b"\0" in slice_bytes else b"\n"
    return {e for e in slice_bytes.split(sep) if e}


def answered(part_bytes, name):
    files = []
    for number, line in enumerate(part_bytes.split(b"\n"), 1):
        if not line:
            continue
        try:
            obj = json.loads(line)
        except ValueError:
            sys.exit(f"{name}, línea {number}: no es JSON")
        files.append(bytes.fromhex(obj["path_hex"]) if "path_hex" in obj else obj["file"].encode())
    return files


def part_problem(slice_path, part):
    """Why the part does not answer its slice, or None."""
    with open(slice_path, "rb") as f:
        want = entries(f.read())
    with open(part, "rb") as f:
        files = answered(f.read(), part)
    if len(files) != len(set(files)):
        return f"algún archivo tiene más de una línea en {part}"
    if set(files) != want:
        return f"{part} responde {len(set(files) & want)} de sus {len(want)} archivos"
    return None


def merge(outdir):
    slices = sorted(f for f in os.listdir(os.path.join(outdir, "slices")) if f.endswith(".list"))
    parts, problems = [], []
    for s in slices:
        part = os.path.join(outdir, "parts", s[: -len(".list")] + ".jsonl")
        if not os.path.exists(part):
            problems.append(f"{s}: falta su parte {part}")
            continue
        problem = part_problem(os.path.join(outdir, "slices", s), part)
        if problem:
            problems.append(f"{s}: {problem}")
        parts.append(part)
    if problems:
        sys.exit("\n".join(problems))
    target = os.path.join(outdir, "results.jsonl")
    tmp = target + ".tmp"
    with open(tmp, "wb") as out:
        for part in parts:
            with open(part, "rb") as f:
                data = f.read()
            out.write(data if data.endswith(b"\n") or not data else data + b"\n")
        out.flush()
        os.fsync(out.fileno())
    os.replace(tmp, target)
    return len(slices)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--check":
        problem = part_problem(sys.argv[2], sys.argv[3])
        sys.exit(problem)
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    n = merge(sys.argv[1])
    print(f"{n} parte(s) en {os.path.join(sys.argv[1], 'results.jsonl')}")
