"""The soak's report: medians and interquartile ranges over windows of cycles, and the growth
from the first window to the last, in all and by process role."""

import os
from typing import NamedTuple

from .stats import spread

TARGET_GROWTH = 5.0  # per cent, from the first report to the last

MEASURES = [("uss_kib", "USS", 1024), ("dirty_kib", "dirty", 1024), ("fds", "fds", 1)]


NONE = spread([0])  # a role with no process in a window


class Report(NamedTuple):
    cycle: int
    window: dict  # per key: median and quartiles of the samples since the report before
    last: dict  # the sample after this report's cycle
    heap: dict  # the browser process's allocator, at this report (empty without --malloc-info)


def growth(first, last):
    return 100.0 * (last - first) / first if first else float("inf")


def window_spread(samples):
    """Per key, the spread of the samples; a role missing from a sample (its process not running
    then) counts as 0 there."""
    keys = {key for s in samples for key in s if key != "roles"}
    return {key: spread(s.get(key, 0) for s in samples) for key in keys}


def role_names(*windows):
    names = {key.partition(":")[2] for w in windows for key in w if key.startswith("uss_kib:")}
    return sorted(names, key=lambda name: (name != "browser", name))


def _mib(kib):
    return f"{kib / 1024:7.1f}"


def print_header():
    print(f"{'cycle':>6} {'elapsed s':>9}  {'USS MiB: median [IQR]':>27}  "
          f"{'dirty MiB: median [IQR]':>27}  {'fds':>4}  {'procs':>5}  load", flush=True)


def _cell(figures, scale=1024):
    return (f"{figures['median'] / scale:7.1f} [{figures['q1'] / scale:6.1f}-"
            f"{figures['q3'] / scale:6.1f}]")


def print_report(report, elapsed):
    w = report.window
    print(f"{report.cycle:>6} {elapsed:>9.0f}  {_cell(w['uss_kib']):>27}  "
          f"{_cell(w['dirty_kib']):>27}  {w['fds']['median']:>4g}  {report.last['processes']:>5}  "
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
        uss, dirty = (report.window.get(f"{k}:{name}", NONE) for k in ("uss_kib", "dirty_kib"))
        print(f"{'':>6} {'':>9}  {_cell(uss):>27}  {_cell(dirty):>27}  {label}", flush=True)


def print_growth(first, last):
    print(f"\ngrowth from the report at cycle {first.cycle} to the one at cycle {last.cycle}, "
          f"medians of their windows [IQR]:")
    for key, label, scale in MEASURES:
        g = growth(first.window[key]["median"], last.window[key]["median"])
        verdict = "met" if g < TARGET_GROWTH else "MISSED"
        print(f"  {label:<6} {_cell(first.window[key], scale)} -> "
              f"{_cell(last.window[key], scale)}  {g:+6.2f} %  target under "
              f"{TARGET_GROWTH:g} %: {verdict}")


def print_role_growth(first, last):
    print(f"\nby process, medians, cycle {first.cycle} to cycle {last.cycle}:")
    for name in role_names(first.window, last.window):
        cells = []
        for key in ("uss_kib", "dirty_kib"):
            before = first.window.get(f"{key}:{name}", NONE)["median"]
            after = last.window.get(f"{key}:{name}", NONE)["median"]
            cells.append(f"{key.partition('_')[0]} {_mib(before)} -> {_mib(after)} MiB "
                         f"{growth(before, after):+7.2f} %")
        print(f"  {name:<26} " + "   ".join(cells))
