#!/usr/bin/env python3
"""Runs orvessa-cli over a list of PDFs on Dask workers.

    orvessa_dask.py (--scheduler ADDRESS | --local N) [--files N] [--cpus N]
                    [--cli PROGRAM] LIST OUTDIR [COMMAND [OPTION...]]

LIST names one PDF a line (or NUL-separated). It is cut into slices of
--files names (1000), kept in OUTDIR/slices/, and client.map gives each
slice to a worker, which runs COMMAND (scan by default) with --jobs --cpus
over it and appends its lines to OUTDIR/parts/NNNNNN.jsonl.partial, renamed
to .jsonl when the slice is done. A slice whose worker dies is run again by
another and resumes from its partial part; a slice already done is not run
again, so the whole command can be started again after any failure. When
every slice is done, the parts are merged into OUTDIR/results.jsonl
(../merge_parts.py). --local N starts N workers on this machine, on
127.0.0.1 and without a dashboard, for a trial without a cluster.
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import merge_parts  # noqa: E402


def run_slice(outdir, name, cli, cpus, command):
    """One slice of the list into its part, on a worker."""
    part = os.path.join(outdir, "parts", name + ".jsonl")
    slice_path = os.path.join(outdir, "slices", name + ".list")
    if os.path.exists(part):
        return name
    status = subprocess.run([cli, *command, "--jobs", str(cpus), "--files-from", slice_path,
                             "--results", part + ".partial"], stdout=subprocess.DEVNULL).returncode
    # 1 and 2 are answers too: symbols found, or a file that failed, as its
    # line says; the part must then hold every file's line.
    problem = merge_parts.part_problem(slice_path, part + ".partial") if 0 <= status <= 2 else None
    if not 0 <= status <= 2 or problem:
        raise RuntimeError(f"{name}: orvessa-cli terminó con {status}" + (f"; {problem}" if problem else ""))
    os.replace(part + ".partial", part)
    return name


def write_slices(list_path, outdir, files):
    with open(list_path, "rb") as f:
        data = f.read()
    sep = b"\0" if b"\0" in data else b"\n"
    names = [n for n in data.split(sep) if n]
    slices = []
    for start in range(0, len(names), files):
        name = f"{start // files:06d}"
        path = os.path.join(outdir, "slices", name + ".list")
        chunk = sep.join(names[start:start + files]) + sep
        # A slice that is there already is the one a run before wrote.
        if not os.path.exists(path):
            with open(path + ".tmp", "wb") as f:
                f.write(chunk)
            os.replace(path + ".tmp", path)
        slices.append(name)
    return slices


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    where = p.add_mutually_exclusive_group(required=True)
    where.add_argument("--scheduler", help="the scheduler's address, tcp://HOST:PORT")
    where.add_argument("--local", type=int, metavar="N", help="N workers on this machine")
    p.add_argument("--files", type=int, default=1000, help="files in each slice")
    p.add_argument("--cpus", type=int, default=1, help="cores of each slice's orvessa-cli (--jobs)")
    p.add_argument("--cli", default=os.environ.get("ORVESSA_CLI", "orvessa-cli"), help="the program")
    p.add_argument("list")
    p.add_argument("outdir")
    p.add_argument("command", nargs=argparse.REMAINDER)
    a = p.parse_args()

    from dask.distributed import Client, LocalCluster

    outdir = os.path.abspath(a.outdir)
    for sub in ("slices", "parts"):
        os.makedirs(os.path.join(outdir, sub), exist_ok=True)
    slices = write_slices(a.list, outdir, a.files)
    if not slices:
        sys.exit(f"{a.list} no nombra ningún archivo")

    if a.local:
        # Dask serves its pages on every address unless told otherwise.
        cluster = LocalCluster(n_workers=a.local, threads_per_worker=1, host="127.0.0.1",
                               dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0")
        client = Client(cluster)
    else:
        client = Client(a.scheduler)
    with client:
        # The workers check each part with it.
        client.upload_file(merge_parts.__file__)
        # pure=False: a slice is run again whenever this command runs, and
        # finds its part done or resumes it.
        futures = client.map(run_slice, [outdir] * len(slices), slices, cli=a.cli, cpus=a.cpus,
                             command=a.command or ["scan"], pure=False, retries=2)
        client.gather(futures)
    merge_parts.merge(outdir)
    print(f"{len(slices)} parte(s) en {os.path.join(outdir, 'results.jsonl')}")


if __name__ == "__main__":
    main()
