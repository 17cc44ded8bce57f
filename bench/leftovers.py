#!/usr/bin/env python3
"""Start-up time with an empty work folder beside start-up with what a long day leaves in the cache.

Each run starts the program afresh in a new X session, work folder and HOME, as the start-up
benchmark does, and times it from the start to the login page's load beacon. A full work folder
holds 20,000 files of 2 KiB in 200 folders in cef/cache, written and synced to disk before the clock
starts. Empty and full runs take turns, and with --before a second program (an earlier build, say)
takes its turns too, so a slow spell of the machine falls on all alike. Also shows when the old
files were gone from the disk. Prints a table and writes the raw numbers as JSON.
"""

import argparse
import json
import os
import shutil
import sys
import tempfile
import time
from pathlib import Path

from lib.kit import DemoService, Kelvora, XSession, wait_until
from lib.measure import RunFailed, wait_for_login_beacon
from lib.stats import spread
from lib.text import aligned

FOLDERS, FILES_PER_FOLDER, FILE_SIZE = 200, 100, 2048
SWEPT_PREFIX = ".kelvora-sweep-"  # the names old folders take while they are removed
TARGET_RATIO = 1.1
KINDS = ("empty", "full")


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", type=Path, required=True, help="the kelvora program")
    parser.add_argument("--before", type=Path, help="another build to measure beside it")
    parser.add_argument("--runs", type=int, default=7, help="starts of each kind")
    parser.add_argument("--json", type=Path,
                        help="where the raw numbers go (default: bench/leftovers.json in the "
                             "build folder that holds --bin)")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be positive")
    for program in filter(None, (args.bin, args.before)):
        if not os.access(program, os.X_OK):
            parser.error(f"no program at {program}")
    args.json = args.json or args.bin.resolve().parent.parent / "bench" / "leftovers.json"
    return args


def plant(workdir):
    payload = os.urandom(FILE_SIZE)
    for f in range(FOLDERS):
        folder = workdir / "cef" / "cache" / f"{f:03}"
        folder.mkdir(parents=True)
        for i in range(FILES_PER_FOLDER):
            (folder / f"{i:03}").write_bytes(payload)


def old_files_left(workdir):
    cef = workdir / "cef"
    return (cef / "cache" / "000").exists() or any(
        p.name.startswith(SWEPT_PREFIX) for p in cef.iterdir())


def one_run(binary, kind):
    """Seconds from the start to the login page's beacon, and to the old files' removal."""
    workdir = Path(tempfile.mkdtemp(prefix="kelvora-bench-"))
    program = None
    try:
        if kind == "full":
            plant(workdir)
        os.sync()  # no write-back of the planting during the measurement
        with XSession(1920, 1080, margins={}) as x, DemoService(quiet=True) as service:
            started = time.time()  # the service stamps requests with the same clock
            program = Kelvora(x, service, workdir, binary=binary.absolute())
            loaded = wait_for_login_beacon(program, service, 60)
            wait_until(lambda: kind == "empty" or not old_files_left(workdir), 120,
                       interval=0.02, message="the old files removed")
            return {"startup_s": round(loaded["t"] - started, 4),
                    "cleared_s": round(time.time() - started, 4)}
    finally:
        if program:
            program.stop()
        shutil.rmtree(workdir, ignore_errors=True)


def figures(runs, key):
    return spread(r[key] for r in runs if key in r)


def figure(m):
    return f"{m['median']:.2f} ({m['low']:.2f}-{m['high']:.2f})" if m else "-"


def main():
    args = parse_args()
    programs = {"after": args.bin}
    if args.before:
        programs = {"before": args.before, "after": args.bin}
    runs = {name: {kind: [] for kind in KINDS} for name in programs}
    for round_number in range(1, args.runs + 1):
        for name, binary in programs.items():
            for kind in KINDS:
                try:
                    result = one_run(binary, kind)
                    note = f"{result['startup_s']:.2f} s to the login page"
                except (AssertionError, RunFailed) as e:
                    result = {"error": str(e)}
                    note = f"failed: {str(e).splitlines()[0]}"
                runs[name][kind].append(result)
                print(f"run {round_number}/{args.runs} {name} {kind}: {note}", file=sys.stderr,
                      flush=True)

    files = FOLDERS * FILES_PER_FOLDER
    rows = [["", "empty work folder", f"{files:,} left-over files", "ratio",
             "old files gone after"]]
    summary = {}
    for name, binary in programs.items():
        empty = figures(runs[name]["empty"], "startup_s")
        full = figures(runs[name]["full"], "startup_s")
        cleared = figures(runs[name]["full"], "cleared_s")
        ratio = full["median"] / empty["median"] if empty and full else None
        summary[name] = {"program": str(binary), "empty": empty, "full": full,
                         "cleared": cleared, "ratio": ratio}
        rows.append([f"{name} ({binary})" if len(programs) > 1 else str(binary), figure(empty),
                     figure(full), f"{ratio:.2f}" if ratio else "-", figure(cleared)])

    print(f"Start-up to the login page in seconds, {args.runs} runs of each kind "
          f"(median, low-high); left-over files: {files:,} of {FILE_SIZE // 1024} KiB in "
          f"{FOLDERS} folders in cef/cache\n")
    print("\n".join(aligned(rows)))
    ratio = summary["after"]["ratio"]
    print(f"\nTarget (a note, not a check): with left-over files at most {TARGET_RATIO}x the "
          f"empty start: " + (f"{ratio:.2f}x, {'met' if ratio <= TARGET_RATIO else 'not met'}"
                              if ratio else "no figure"))

    args.json.parent.mkdir(parents=True, exist_ok=True)
    args.json.write_text(json.dumps({"runs": runs, "summary": summary}, indent=2) + "\n")
    print(f"\nRaw numbers: {args.json}")
    return 0 if all(s["ratio"] for s in summary.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
