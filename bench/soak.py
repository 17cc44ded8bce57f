#!/usr/bin/env python3
"""Soak run: many sign-in/sign-out cycles in one run of Kelvora, watching its memory and files.

One X session, one demo service, one program. Each cycle signs in (scan, evaluation page), signs
out (by the link and by the redirect in turn), checks that the main window is minimised and the
tab shows, then restores the main window as a user would and waits for the tab to go.

The process tree is sampled after every cycle: its private memory (USS), the written part of it
(private dirty), its open file descriptors. Single samples swing by a tenth from one cycle to the
next (the renderer's and the browser's heaps grow and shrink with garbage collection), so every
--every cycles a report gives the median and the interquartile range of the samples since the one
before, and the growth from the first report to the last is taken between those medians.

USS also counts library pages as private while no process outside the tree maps them, so other
programs on the machine starting and ending (another Kelvora, say) move it; the written part is
the program's own and does not move with them.

With --by-process each report also splits the memory by role (browser, zygote, renderer,
utility:<sub-type>), summed over the processes of a role, so a rise can be pinned on one of them.
With --malloc-info each report also asks glibc's allocator in the browser process (through gdb,
which stops the process for a moment) how much of its heap is in use and how much it holds freed:
memory that rises with the freed part is the allocator's, memory that rises with the part in use
is kept by the program. Every sample goes to a JSON file as well.
"""

import argparse
import json
import os
import sys
import tempfile
import time
from pathlib import Path

from lib.kit import DemoService, Kelvora, XSession, run, wait_until
from lib.soak_report import (Report, print_growth, print_header, print_heap, print_heap_growth,
                             print_report, print_role_growth, print_roles, window_spread)
from lib.text import load_average
from lib.tree_sample import malloc_info, tree_sample


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", type=Path, required=True, help="the kelvora program")
    parser.add_argument("--cycles", type=int, default=1000, help="sign-in/sign-out cycles")
    parser.add_argument("--every", type=int, default=100, help="cycles between two reports")
    parser.add_argument("--by-process", action="store_true",
                        help="also report USS per process role")
    parser.add_argument("--malloc-info", action="store_true",
                        help="also report the browser process's heap in use and held freed "
                             "(needs gdb, and the right to attach to the program)")
    parser.add_argument("--extra-arg", action="append", default=[], metavar="SWITCH",
                        help="a switch for kelvora's command line (and so Chromium's); repeatable")
    parser.add_argument("--json", type=Path,
                        help="where every sample goes (default: bench/soak.json in the build "
                             "folder that holds --bin)")
    args = parser.parse_args()
    if args.cycles < 1 or not 1 <= args.every <= args.cycles:
        parser.error("--cycles must be positive and --every between 1 and --cycles")
    args.bin = args.bin.resolve()  # the program starts in a work folder of its own
    if not args.bin.is_file():
        parser.error(f"no program at {args.bin}")
    args.json = args.json or args.bin.parent.parent / "bench" / "soak.json"
    return args


class Cycle:
    """The steps of one cycle, each waiting for what the user would see; failures name the step."""

    def __init__(self, x, service, program, tab):
        self.x, self.service, self.program, self.tab = x, service, program, tab

    def run(self, number):
        self.step = "sign in"
        try:
            self.service.reset()  # a fresh request log, so the waits below read a short one
            self.service.scan()
            self.program.wait_for_beacon("evaluation", timeout=30)
            self.step = "sign out"
            self.service.signout("link" if number % 2 else "redirect")
            main, _ = self.program.wait_for_state(lambda s: s.iconic, timeout=20, what="minimised")
            self.program.wait_for_beacon("qrLogin", timeout=30)
            self.step = "tab shown"
            wait_until(lambda: self.program.is_viewable(self.tab), 10, message="the tab shown")
            self.step = "restore"
            run(["wmctrl", "-i", "-a", hex(main)], env=self.x.env())
            self.program.wait_for_state(lambda s: s.maximized and not s.iconic, timeout=20,
                                        what="restored maximised")
            self.step = "tab hidden"
            wait_until(lambda: not self.program.is_viewable(self.tab), 10, message="the tab hidden")
        except AssertionError as e:
            raise AssertionError(f"cycle {number}, step '{self.step}': {e}") from None


def main():
    args = parse_args()
    load_before = load_average()
    with XSession() as x, DemoService() as service, \
            tempfile.TemporaryDirectory(prefix="kelvora-soak-") as workdir, \
            Kelvora(x, service, workdir, args=args.extra_arg, binary=args.bin) as program:
        program.wait_for_beacon("qrLogin", timeout=60)
        program.wait_for_window(timeout=30)
        tab = program.wait_for_tab(timeout=10)
        cycle = Cycle(x, service, program, tab)

        print(f"{args.cycles} cycles, a report every {args.every}; load average {load_before} "
              f"({os.cpu_count()} CPUs)")
        if args.extra_arg:
            print(f"extra switches: {' '.join(args.extra_arg)}")
        print_header()
        reports, samples = [], []
        started = time.monotonic()
        for number in range(1, args.cycles + 1):
            try:
                cycle.run(number)
            except AssertionError as e:
                sys.exit(f"soak.py: {e}")
            samples.append(dict(tree_sample(program), cycle=number,
                                elapsed=round(time.monotonic() - started, 2)))
            if number % args.every == 0:
                heap = malloc_info(program.proc.pid) if args.malloc_info else {}
                report = Report(number, window_spread(samples[-args.every:]), samples[-1], heap)
                reports.append(report)
                print_report(report, time.monotonic() - started)
                if args.by_process:
                    print_roles(report)
                print_heap(report)
        elapsed = time.monotonic() - started
        load_after = load_average()
        print(f"\n{args.cycles} cycles in {elapsed:.0f} s ({elapsed / args.cycles:.2f} s a cycle); "
              f"load average {load_after} at the end")
        if len(reports) >= 2:
            print_growth(reports[0], reports[-1])
            print_role_growth(reports[0], reports[-1])
            print_heap_growth(reports[0], reports[-1])
        args.json.parent.mkdir(parents=True, exist_ok=True)
        args.json.write_text(json.dumps({"cycles": args.cycles, "every": args.every,
                                         "load_before": load_before, "load_after": load_after,
                                         "heap": {r.cycle: r.heap for r in reports},
                                         "samples": samples}) + "\n")
        print(f"\nEvery sample: {args.json}")


if __name__ == "__main__":
    main()
