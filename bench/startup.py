#!/usr/bin/env python3
"""Start-up time, memory and idle CPU of Kelvora beside a bare Qt WebEngine view and Chromium.

Each run starts a browser cold on the demo service's login page in a fresh X session, work folder
and HOME, and the browsers take turns (A B C A B C ...), so a slow spell of the machine falls on
all of them alike. Prints a table and writes the raw numbers as JSON.
"""

import argparse
import os
import platform
import sys
import time
from pathlib import Path

from measure import RunFailed, measure
from peers import peers
from report import ratios, summarise, table, write_json


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", type=Path, required=True, help="the kelvora program")
    parser.add_argument("--bare", type=Path,
                        help="the bare view (default: bare_view beside --bin)")
    parser.add_argument("--runs", type=int, default=7, help="cold starts of each browser")
    parser.add_argument("--settle", type=float, default=5,
                        help="seconds after the load before PSS is read")
    parser.add_argument("--idle", type=float, default=30,
                        help="seconds of idling on the login page whose CPU time is counted")
    parser.add_argument("--json", type=Path,
                        help="where the raw numbers go (default: bench/results.json in the "
                             "build folder that holds --bin)")
    args = parser.parse_args()
    if args.runs < 1 or args.idle <= 0 or args.settle < 0:
        parser.error("--runs and --idle must be positive, --settle not negative")
    args.bare = args.bare or args.bin.parent / "bare_view"
    args.json = args.json or args.bin.resolve().parent.parent / "bench" / "results.json"
    return args


def main():
    args = parse_args()
    all_peers = peers(args.bin, args.bare)
    skipped = {p.name: p.skip_note for p in all_peers if p.skip_note}
    if "kelvora" in skipped:
        sys.exit(f"startup.py: {skipped['kelvora']}")
    taking_part = [p for p in all_peers if not p.skip_note]

    settings = {"runs": args.runs, "settle": args.settle, "idle": args.idle,
                "order": [p.name for p in taking_part],
                "commands": {p.name: str(p.binary) for p in taking_part},
                "started": time.strftime("%Y-%m-%dT%H:%M:%S%z"), "cpus": os.cpu_count(),
                "machine": platform.platform()}
    runs = {p.name: [] for p in taking_part}
    for round_number in range(1, args.runs + 1):
        for peer in taking_part:
            try:
                result = measure(peer, args.settle, args.idle)
                note = (f"{result['startup_s']:.2f} s, {result['pss_mib']:.0f} MiB, "
                        f"{result['idle_cpu_s']:.3f} s CPU, {result['processes']} processes")
                if result["shared_with"]:
                    note += f"; its large files shared with {result['shared_with']}"
            except RunFailed as e:
                result = {"error": str(e)}
                note = f"failed: {str(e).splitlines()[0]}"
            runs[peer.name].append(result)
            print(f"run {round_number}/{args.runs} {peer.name}: {note}", file=sys.stderr,
                  flush=True)

    summaries = {name: summarise(r) for name, r in runs.items()}
    found_ratios = ratios(summaries)
    print(table(settings, summaries, skipped, found_ratios))
    write_json(args.json, settings, runs, summaries, skipped, found_ratios)
    print(f"\nRaw numbers: {args.json}")
    return 0 if summaries["kelvora"]["ok"] else 1


if __name__ == "__main__":
    sys.exit(main())
