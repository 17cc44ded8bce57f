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
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import NamedTuple

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "kit"))
from demo_client import DemoService  # noqa: E402
from desktop_sessions import XSession  # noqa: E402
from processes import run  # noqa: E402
from program import Kelvora  # noqa: E402
from waiting import wait_until  # noqa: E402
from procfs import command_line, open_fds, private_kib, stat  # noqa: E402

TARGET_GROWTH = 5.0  # per cent, from the first report to the last
TAB_NAME = "Form2"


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


def tree_sample(program):
    """Memory (KiB), descriptors and processes of the tree, in all and by role."""
    pids = program.process_tree()
    private = {pid: private_kib(pid) for pid in pids}
    sample = dict(uss_kib=sum(sum(p) for p in private.values()),
                  dirty_kib=sum(p[1] for p in private.values()),
                  fds=sum(map(open_fds, pids)), processes=len(pids), roles={})
    for pid in pids:
        name = role(pid, program.proc.pid)
        sample["roles"][name] = sample["roles"].get(name, 0) + 1
        for key, kib in (("uss_kib", sum(private[pid])), ("dirty_kib", private[pid][1])):
            sample[f"{key}:{name}"] = sample.get(f"{key}:{name}", 0) + kib
    return sample


def malloc_info(pid):
    """The browser process's glibc heap in KiB: dict(in_use, freed, mapped), from malloc_info()
    called through gdb; or a dict(error=...) when that cannot be done."""
    with tempfile.NamedTemporaryFile(prefix="kelvora-malloc-", suffix=".xml") as out:
        try:
            done = subprocess.run(
                ["gdb", "-p", str(pid), "-batch", "-nx",
                 "-ex", f'call (void *) fopen("{out.name}", "w")',
                 "-ex", "call (int) malloc_info(0, $1)", "-ex", "call (int) fclose($1)"],
                capture_output=True, text=True, timeout=120)
        except (OSError, subprocess.TimeoutExpired) as e:
            return {"error": str(e)}
        xml = Path(out.name).read_text()
    # The totals over all arenas follow the last arena's </heap>.
    totals = xml.rpartition("</heap>")[2]
    found = {f"{kind}:{what}": int(size) for kind, what, size in
             re.findall(r'<(total|system) type="(\w+)"[^>]*size="(\d+)"', totals)}
    if "system:current" not in found:
        return {"error": f"gdb gave no allocator figures ({done.returncode}): "
                         f"{done.stderr.strip()[-200:]}"}
    freed = found.get("total:fast", 0) + found.get("total:rest", 0)
    return {"in_use": (found["system:current"] - freed) // 1024, "freed": freed // 1024,
            "mapped": found.get("total:mmap", 0) // 1024}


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

MEASURES = [("uss_kib", "USS", 1024), ("dirty_kib", "dirty", 1024), ("fds", "fds", 1)]


class Report(NamedTuple):
    cycle: int
    window: dict  # per key: median and quartiles of the samples since the report before
    last: dict  # the sample after this report's cycle
    heap: dict  # the browser process's allocator, at this report (empty without --malloc-info)


def growth(first, last):
    return 100.0 * (last - first) / first if first else float("inf")


def window_spread(samples):
    """Per key: (median, first quartile, third quartile); a role missing from a sample (its
    process not running then) counts as 0 there."""
    keys = {key for s in samples for key in s if key != "roles"}
    found = {}
    for key in keys:
        values = [s.get(key, 0) for s in samples]
        q = statistics.quantiles(values, n=4, method="inclusive") if len(values) > 1 \
            else [values[0]] * 3
        found[key] = (statistics.median(values), q[0], q[2])
    return found


def role_names(*windows):
    names = {key.partition(":")[2] for w in windows for key in w if key.startswith("uss_kib:")}
    return sorted(names, key=lambda name: (name != "browser", name))


def _mib(kib):
    return f"{kib / 1024:7.1f}"


def print_header():
    print(f"{'cycle':>6} {'elapsed s':>9}  {'USS MiB: median [IQR]':>27}  "
          f"{'dirty MiB: median [IQR]':>27}  {'fds':>4}  {'procs':>5}  load", flush=True)


def _cell(spread, scale=1024):
    median, q1, q3 = spread
    return f"{median / scale:7.1f} [{q1 / scale:6.1f}-{q3 / scale:6.1f}]"


def print_report(report, elapsed):
    w = report.window
    print(f"{report.cycle:>6} {elapsed:>9.0f}  {_cell(w['uss_kib']):>27}  "
          f"{_cell(w['dirty_kib']):>27}  {w['fds'][0]:>4g}  {report.last['processes']:>5}  "
          f"{os.getloadavg()[0]:.1f}", flush=True)


def print_heap(report):
    heap = report.heap
    if "error" in heap:
        print(f"{'':>6} {'':>9}  browser heap: {heap['error']}", flush=True)
    elif heap:
        print(f"{'':>6} {'':>9}  browser heap MiB: {heap['in_use'] / 1024:.1f} in use, "
              f"{heap['freed'] / 1024:.1f} freed and held, {heap['mapped'] / 1024:.1f} in blocks "
              f"of their own", flush=True)


def print_heap_growth(first, last):
    if "in_use" not in first.heap or "in_use" not in last.heap:
        return
    print(f"\nbrowser heap (glibc), cycle {first.cycle} to cycle {last.cycle}:")
    for key, label in (("in_use", "in use"), ("freed", "freed and held"),
                       ("mapped", "blocks of their own")):
        before, after = first.heap[key], last.heap[key]
        print(f"  {label:<20} {_mib(before)} -> {_mib(after)} MiB {(after - before) / 1024:+6.1f} "
              f"MiB")


def print_roles(report):
    for name in role_names(report.window):
        count = report.last["roles"].get(name, 0)
        label = f"{name} x{count}" if count != 1 else name
        uss, dirty = (report.window.get(f"{k}:{name}", (0, 0, 0)) for k in ("uss_kib", "dirty_kib"))
        print(f"{'':>6} {'':>9}  {_cell(uss):>27}  {_cell(dirty):>27}  {label}", flush=True)


def print_growth(first, last):
    print(f"\ngrowth from the report at cycle {first.cycle} to the one at cycle {last.cycle}, "
          f"medians of their windows [IQR]:")
    for key, label, scale in MEASURES:
        g = growth(first.window[key][0], last.window[key][0])
        verdict = "met" if g < TARGET_GROWTH else "MISSED"
        print(f"  {label:<6} {_cell(first.window[key], scale)} -> "
              f"{_cell(last.window[key], scale)}  {g:+6.2f} %  target under "
              f"{TARGET_GROWTH:g} %: {verdict}")


def print_role_growth(first, last):
    print(f"\nby process, medians, cycle {first.cycle} to cycle {last.cycle}:")
    for name in role_names(first.window, last.window):
        cells = []
        for key in ("uss_kib", "dirty_kib"):
            before = first.window.get(f"{key}:{name}", (0,))[0]
            after = last.window.get(f"{key}:{name}", (0,))[0]
            cells.append(f"{key.partition('_')[0]} {_mib(before)} -> {_mib(after)} MiB "
                         f"{growth(before, after):+7.2f} %")
        print(f"  {name:<26} " + "   ".join(cells))


def main():
    args = parse_args()
    load_before = " ".join(f"{v:.2f}" for v in os.getloadavg())
    with XSession() as x, DemoService() as service, \
            tempfile.TemporaryDirectory(prefix="kelvora-soak-") as workdir, \
            Kelvora(x, service, workdir, args=args.extra_arg, binary=args.bin) as program:
        program.wait_for_beacon("qrLogin", timeout=60)
        program.wait_for_window(timeout=30)
        tab = wait_until(lambda: find_tab(x, program), 10, message="the tab window")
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
        load_after = " ".join(f"{v:.2f}" for v in os.getloadavg())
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
