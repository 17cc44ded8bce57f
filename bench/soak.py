#!/usr/bin/env python3
"""Soak run: many sign-in/sign-out cycles in one run of Kelvora, watching its memory and files.

One X session, one demo service, one program. Each cycle signs in (scan, evaluation page), signs
out (by the link and by the redirect in turn), checks that the main window is minimised and the
tab shows, then restores the main window as a user would and waits for the tab to go. Every
--every cycles it prints the private memory (USS) and the open file descriptors of the program's
process tree; at the end, their growth from the first report to the last.

The tree is sampled after every cycle. USS swings by a third from one cycle to the next (the
browser's and the renderer's heaps grow and shrink with garbage collection), so each report also
gives the median of the samples since the one before, and the growth is taken between medians.

USS counts a library's pages as private once no process outside the tree maps them, so another
Kelvora running meanwhile (a second soak, say) lowers it, and its exit shows as a jump.

With --by-process each report also splits the USS by role (browser, zygote, renderer, gpu-process,
utility:<sub-type>), summed over the processes of a role, so a rise can be pinned on one of them.
"""

import argparse
import statistics
import sys
import tempfile
import time
from collections import Counter
from pathlib import Path
from typing import NamedTuple

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "kit"))
from harness import DemoService, Kelvora, XSession, run, wait_until  # noqa: E402
from procfs import command_line, open_fds, stat, uss_kib  # noqa: E402

TARGET_GROWTH = 5.0  # per cent, from the first report to the last
TAB_NAME = "Form2"


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", type=Path, required=True, help="the kelvora program")
    parser.add_argument("--cycles", type=int, default=1000, help="sign-in/sign-out cycles")
    parser.add_argument("--every", type=int, default=100, help="cycles between two reports")
    parser.add_argument("--by-process", action="store_true",
                        help="also report USS per process role")
    parser.add_argument("--extra-arg", action="append", default=[], metavar="SWITCH",
                        help="a switch for kelvora's command line (and so Chromium's); repeatable")
    args = parser.parse_args()
    if args.cycles < 1 or not 1 <= args.every <= args.cycles:
        parser.error("--cycles must be positive and --every between 1 and --cycles")
    args.bin = args.bin.resolve()  # the program starts in a work folder of its own
    if not args.bin.is_file():
        parser.error(f"no program at {args.bin}")
    return args


# --- what /proc says about the process tree ---

def role(pid, browser_pid):
    """browser for the program itself, else Chromium's --type= (utility with its sub-type)."""
    if pid == browser_pid:
        return "browser"
    argv = command_line(pid)
    if not argv:
        return "gone"
    switches = dict(arg[2:].partition("=")[::2] for arg in argv if arg.startswith("--"))
    kind = switches.get("type")
    if kind is None:
        return Path(argv[0]).name or "unknown"
    if kind == "zygote":
        # What a zygote forks keeps the zygote's command line: here, the renderers.
        info = stat(pid)
        if not info or info.ppid != browser_pid:
            return "renderer"
        return "zygote (no sandbox)" if "no-zygote-sandbox" in switches else "zygote"
    if kind == "utility" and "utility-sub-type" in switches:
        return f"utility:{switches['utility-sub-type']}"
    return kind


def tree_sample(program, by_process=False):
    pids = program.process_tree()
    uss = {pid: uss_kib(pid) for pid in pids}
    sample = dict(uss_kib=sum(uss.values()), fds=sum(map(open_fds, pids)), processes=len(pids))
    if by_process:
        roles = {pid: role(pid, program.proc.pid) for pid in pids}
        sample["roles"] = Counter(roles.values())
        for pid, name in roles.items():
            sample[f"uss_kib:{name}"] = sample.get(f"uss_kib:{name}", 0) + uss[pid]
    return sample


# --- one cycle ---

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


def find_tab(x, program):
    out = run(["xdotool", "search", "--all", "--pid", str(program.proc.pid), "--name",
               f"^{TAB_NAME}$"], env=x.env(), check=False)
    ids = [int(line) for line in out.split()]
    return ids[-1] if ids else None


# --- report ---

class Report(NamedTuple):
    cycle: int
    median: dict  # of the samples since the report before
    last: dict  # the sample after this report's cycle


def growth(first, last):
    return 100.0 * (last - first) / first if first else float("inf")


def median_sample(samples):
    """Per key; a role missing from a sample (its process not running then) counts as 0 there."""
    keys = {key for s in samples for key in s if key != "roles"}
    return {key: statistics.median(s.get(key, 0) for s in samples) for key in keys}


def role_keys(*samples):
    return sorted({key for s in samples for key in s if key.startswith("uss_kib:")},
                  key=lambda key: (key != "uss_kib:browser", key))


def print_header():
    print(f"{'cycle':>6} {'elapsed s':>9} {'USS MiB':>9} {'median':>9} {'fds':>5} {'median':>7} "
          f"{'procs':>5}", flush=True)


def print_report(cycle, elapsed, now, median):
    print(f"{cycle:>6} {elapsed:>9.0f} {now['uss_kib'] / 1024:>9.1f} "
          f"{median['uss_kib'] / 1024:>9.1f} {now['fds']:>5} {median['fds']:>7g} "
          f"{now['processes']:>5}", flush=True)


def print_roles(now, median):
    for key in role_keys(now, median):
        name = key.partition(":")[2]
        count = now.get("roles", {}).get(name, 0)
        label = f"{name} x{count}" if count != 1 else name
        # under the report's USS columns, the role after them
        print(f"{'':>6} {'':>9} {now.get(key, 0) / 1024:>9.1f} {median.get(key, 0) / 1024:>9.1f}"
              f"   {label}", flush=True)


def print_role_growth(first, last):
    print(f"\nUSS by process, medians, cycle {first.cycle} to cycle {last.cycle}:")
    for key in role_keys(first.median, last.median):
        before, after = first.median.get(key, 0), last.median.get(key, 0)
        print(f"  {key.partition(':')[2]:<26} {before / 1024:>7.1f} -> {after / 1024:>7.1f} MiB "
              f"{(after - before) / 1024:+6.1f} MiB {growth(before, after):+7.2f} %")


def print_growth(first, last):
    print(f"\ngrowth from cycle {first.cycle} to cycle {last.cycle}, medians (single samples):")
    for key, label, unit, scale in (("uss_kib", "USS", "MiB", 1024), ("fds", "open fds", "", 1)):
        g = growth(first.median[key], last.median[key])
        single = growth(first.last[key], last.last[key])
        verdict = "met" if g < TARGET_GROWTH else "MISSED"
        before, after = first.median[key] / scale, last.median[key] / scale
        print(f"  {label:<9} {before:>7.1f} -> {after:>7.1f} {unit:<3} {g:+6.2f} % "
              f"({single:+.2f} %)  target under {TARGET_GROWTH:g} %: {verdict}")


def main():
    args = parse_args()
    with XSession() as x, DemoService() as service, \
            tempfile.TemporaryDirectory(prefix="kelvora-soak-") as workdir, \
            Kelvora(x, service, workdir, args=args.extra_arg, binary=args.bin) as program:
        program.wait_for_beacon("qrLogin", timeout=60)
        program.wait_for_window(timeout=30)
        tab = wait_until(lambda: find_tab(x, program), 10, message="the tab window")
        cycle = Cycle(x, service, program, tab)

        print(f"{args.cycles} cycles, a report every {args.every}; "
              "USS in MiB over the process tree")
        if args.extra_arg:
            print(f"extra switches: {' '.join(args.extra_arg)}")
        print_header()
        reports, window = [], []
        started = time.monotonic()
        for number in range(1, args.cycles + 1):
            try:
                cycle.run(number)
            except AssertionError as e:
                sys.exit(f"soak.py: {e}")
            window.append(tree_sample(program, args.by_process))
            if number % args.every == 0:
                median = median_sample(window)
                reports.append(Report(number, median, window[-1]))
                print_report(number, time.monotonic() - started, window[-1], median)
                if args.by_process:
                    print_roles(window[-1], median)
                window = []
        elapsed = time.monotonic() - started
        print(f"\n{args.cycles} cycles in {elapsed:.0f} s ({elapsed / args.cycles:.2f} s a cycle)")
        if len(reports) >= 2:
            print_growth(reports[0], reports[-1])
            if args.by_process:
                print_role_growth(reports[0], reports[-1])


if __name__ == "__main__":
    main()
