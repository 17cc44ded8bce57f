#!/usr/bin/env python3
"""Start-up time, memory and idle CPU of Kelvora beside a bare Qt WebEngine view and Chromium.

Each run starts a browser on the demo service's login page in a fresh X session, work folder and
HOME. A round starts each browser once under each condition: on every core and on two (taskset),
with the files in the page cache and from a cold page cache (dropped before each start, when this
user may; as root only). Within a condition the browsers start one after the other, and the order
turns from round to round (A B C, B C A, C A B, ...), so a slow spell of the machine and a place in
the order fall on all of them alike; ratios are taken within a round and condition. After cold
starts, one unmeasured start of each browser fills the cache again for the warm ones. Prints a
table for each condition and writes the raw numbers as JSON.
"""

import argparse
import os
import sys
import time
from pathlib import Path

from lib.conditions import cold_starts_refused, conditions, two_cores
from lib.measure import RunFailed, measure, warm_up
from lib.peers import peers
from lib.report import round_ratios, summarise, table, write_json
from lib.text import load_average, machine


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", type=Path, required=True, help="the kelvora program")
    parser.add_argument("--bare", type=Path,
                        help="the bare view (default: bare_view beside --bin)")
    parser.add_argument("--rounds", type=int, default=5,
                        help="starts of each browser under each condition")
    parser.add_argument("--warm-only", action="store_true",
                        help="leave out the starts from a cold page cache")
    parser.add_argument("--idle-rounds", type=int, default=2,
                        help="rounds, spread over the run, that also count CPU while idle (on "
                             "every core, warm)")
    parser.add_argument("--settle", type=float, default=5,
                        help="seconds after the load before memory is read")
    parser.add_argument("--idle", type=float, default=30,
                        help="seconds of idling on the login page whose CPU time is counted")
    parser.add_argument("--json", type=Path,
                        help="where the raw numbers go (default: bench/results.json in the "
                             "build folder that holds --bin)")
    args = parser.parse_args()
    if args.rounds < 1 or args.idle <= 0 or args.settle < 0 \
            or not 0 <= args.idle_rounds <= args.rounds:
        parser.error("--rounds and --idle must be positive, --settle not negative, and "
                     "--idle-rounds between 0 and --rounds")
    args.bare = args.bare or args.bin.parent / "bare_view"
    args.json = args.json or args.bin.resolve().parent.parent / "bench" / "results.json"
    return args


def idle_rounds(rounds, count):
    """`count` round numbers (from 1), spread evenly over `rounds`."""
    return {1 + i * rounds // count for i in range(count)}


def main():
    args = parse_args()
    all_peers = peers(args.bin, args.bare)
    skipped = {p.name: p.skip_note for p in all_peers if p.skip_note}
    if "kelvora" in skipped:
        sys.exit(f"startup.py: {skipped['kelvora']}")
    taking_part = [p for p in all_peers if not p.skip_note]
    with_idle = idle_rounds(args.rounds, args.idle_rounds)
    cold_note = None if args.warm_only else cold_starts_refused()
    if cold_note:
        skipped["cold cache"] = cold_note
        print(f"startup.py: {cold_note}", file=sys.stderr)
    measured_under = conditions(cold=not (args.warm_only or cold_note))

    settings = {"rounds": args.rounds, "idle_rounds": args.idle_rounds, "settle": args.settle,
                "idle": args.idle, "order": [p.name for p in taking_part],
                "commands": {p.name: str(p.binary) for p in taking_part},
                "started": time.strftime("%Y-%m-%dT%H:%M:%S%z"), "cpus": os.cpu_count(),
                "two_cores": two_cores(), "machine": machine(), "load_before": load_average()}
    runs = {c.name: {p.name: [] for p in taking_part} for c in measured_under}
    cache_dropped = False
    for number in range(1, args.rounds + 1):
        turn = (number - 1) % len(taking_part)
        for condition in measured_under:
            if cache_dropped and not condition.cold:
                for peer in taking_part:
                    _warm_up(peer, condition)
                cache_dropped = False
            for peer in taking_part[turn:] + taking_part[:turn]:
                idle = args.idle if number in with_idle and condition is measured_under[0] \
                    else None
                try:
                    result = measure(peer, args.settle, idle, condition)
                    note = _note(result)
                except RunFailed as e:
                    result = {"error": str(e)}
                    note = f"failed: {str(e).splitlines()[0]}"
                cache_dropped |= condition.cold
                result["round"] = number
                runs[condition.name][peer.name].append(result)
                print(f"round {number}/{args.rounds}, {condition.label}, {peer.name}: {note}",
                      file=sys.stderr, flush=True)
    settings["load_after"] = load_average()

    measured = {c.name: {"label": c.label, "cpus": c.cpus, "cold": c.cold,
                         "summaries": {name: summarise(r) for name, r in runs[c.name].items()},
                         "ratios": round_ratios(runs[c.name]), "runs": runs[c.name]}
                for c in measured_under}
    print(table(settings, measured, skipped))
    write_json(args.json, settings, measured, skipped)
    print(f"\nRaw numbers: {args.json}")
    return 0 if all(m["summaries"]["kelvora"]["ok"] for m in measured.values()) else 1


def _warm_up(peer, condition):
    try:
        warm_up(peer, condition)
    except RunFailed as e:
        print(f"warming up {peer.name} failed: {str(e).splitlines()[0]}", file=sys.stderr)


def _note(result):
    paint = f"{result['paint_s']:.3f} s" if result["paint_s"] else "not seen"
    note = (f"load {result['startup_s']:.3f} s, on screen {paint}, USS {result['uss_mib']:.1f} "
            f"MiB (dirty {result['dirty_mib']:.1f}), PSS {result['pss_mib']:.0f} MiB, "
            f"{result['processes']} processes")
    if "idle_cpu_s" in result:
        note += f", {result['idle_cpu_s']:.3f} s CPU idle"
    return note


if __name__ == "__main__":
    sys.exit(main())
