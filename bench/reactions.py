#!/usr/bin/env python3
"""Reaction times of the login-state watcher and the restore tab, on every core and on two.

The watcher's: from the page's navigation to the login page (the moment the demo service hands the
signed-in page its sign-out, on which the page navigates at once) until the window manager says the
main window is minimised (WM_STATE Iconic). The tab's: from a click on the tab (XTest, as from the
mouse) until the window manager says the main window is back, no longer minimised and maximised.
Both are seen as the X server reports each change of the window's properties.

A round starts the program (and with --before an earlier build, in turning order) once on every
core and once on two (taskset), each time in a fresh X session with openbox and a panel, and runs
--cycles sign-in/sign-out cycles in it. Prints a table and writes the raw numbers as JSON.
"""

import argparse
import json
import shutil
import sys
import tempfile
import time
from pathlib import Path

from lib.conditions import conditions, pinned
from lib.kit import DemoService, Kelvora, XSession, request_path, request_query, run
from lib.stats import spread
from lib.text import aligned, load_average, machine
from lib.x11 import click, state_watch

LOGIN_PATH = "/uiClassRoom/qrLogin"
KINDS = [("watcher_s", "watcher: navigation to minimised (ms)"),
         ("tab_s", "tab: click to restored, maximised (ms)")]
REACTION_TIMEOUT = 20


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", type=Path, required=True, help="the kelvora program")
    parser.add_argument("--before", type=Path, help="an earlier build to measure beside it")
    parser.add_argument("--rounds", type=int, default=4,
                        help="starts of each program under each condition")
    parser.add_argument("--cycles", type=int, default=5, help="sign-in/sign-out cycles a start")
    parser.add_argument("--json", type=Path,
                        help="where the raw numbers go (default: bench/reactions.json in the "
                             "build folder that holds --bin)")
    args = parser.parse_args()
    if args.rounds < 1 or args.cycles < 1:
        parser.error("--rounds and --cycles must be positive")
    for program in filter(None, (args.bin, args.before)):
        if not program.is_file():
            parser.error(f"no program at {program}")
    args.json = args.json or args.bin.resolve().parent.parent / "bench" / "reactions.json"
    return args


def one_start(binary, condition, cycles):
    """The reaction times of `cycles` cycles in one run of the program, in seconds."""
    workdir = Path(tempfile.mkdtemp(prefix="kelvora-bench-"))
    program = None
    try:
        with XSession() as x, DemoService() as service:
            program = pinned(Kelvora, condition.cpus)(x, service, workdir, binary=binary.absolute())
            program.wait_for_beacon("qrLogin", timeout=60)
            main = program.wait_for_window(timeout=30)
            tab = program.wait_for_tab(timeout=10)
            return [_cycle(x, service, program, main, tab) for _ in range(cycles)]
    finally:
        if program:
            program.stop()
        shutil.rmtree(workdir, ignore_errors=True)


def _cycle(x, service, program, main, tab):
    service.reset()  # a fresh request log: the navigation is looked up in it
    service.scan()
    program.wait_for_beacon("evaluation", timeout=30)

    minimised = state_watch(x.display, main, iconic=True).start()
    service.signout("link")
    seen = _reaction(minimised, "the main window minimised")
    program.wait_for_beacon("qrLogin", timeout=30)
    watcher_s = seen - _navigation_time(service.requests())

    program.wait_tab(True, timeout=10)
    g = program.geometry(tab)
    # Near its left edge, where the docked tab and the one slid out under the pointer overlap;
    # the click follows once it has slid out, as a user's would.
    run(["xdotool", "mousemove", str(g["x"] + g["width"] // 6), str(g["y"] + g["height"] // 2)],
        env=x.env())
    time.sleep(0.3)
    restored = state_watch(x.display, main, iconic=False, maximised=True).start()
    pressed = click(x.display)
    tab_s = _reaction(restored, "the main window restored maximised") - pressed
    run(["xdotool", "mousemove", "200", "200"], env=x.env())
    program.wait_tab(False, timeout=10)
    return {"watcher_s": round(watcher_s, 4), "tab_s": round(tab_s, 4)}


def _reaction(watch, what):
    seen = watch.wait(REACTION_TIMEOUT)
    watch.stop()
    if seen is None:
        raise AssertionError(f"{what}: not within {REACTION_TIMEOUT} s")
    return seen


def _navigation_time(requests):
    """When the signed-in page was handed its sign-out: the last command it asked for before the
    login page was asked for."""
    login = next((i for i, r in enumerate(requests) if request_path(r) == LOGIN_PATH), None)
    handed = next((r["t"] for r in reversed(requests[:login or 0])
                   if request_path(r) == "/api/command"
                   and request_query(r).get("page") == "evaluation"), None)
    if handed is None:
        raise AssertionError("no sign-out handed to the signed-in page before the login page")
    return handed


def main():
    args = parse_args()
    programs = {"kelvora": args.bin}
    if args.before:
        programs["before"] = args.before
    under = conditions(cold=False)
    settings = {"rounds": args.rounds, "cycles": args.cycles,
                "commands": {n: str(b) for n, b in programs.items()},
                "started": time.strftime("%Y-%m-%dT%H:%M:%S%z"), "machine": machine(),
                "load_before": load_average()}
    runs = {c.name: {name: [] for name in programs} for c in under}
    names = list(programs)
    for number in range(1, args.rounds + 1):
        turn = (number - 1) % len(names)
        for condition in under:
            for name in names[turn:] + names[:turn]:
                try:
                    cycles = one_start(programs[name], condition, args.cycles)
                    note = ", ".join(f"{c['watcher_s'] * 1000:.1f}/{c['tab_s'] * 1000:.1f}"
                                     for c in cycles) + " ms (watcher/tab)"
                except (AssertionError, RuntimeError) as e:
                    cycles = [{"error": str(e)}]
                    note = f"failed: {str(e).splitlines()[0]}"
                runs[condition.name][name].append({"round": number, "cycles": cycles})
                print(f"round {number}/{args.rounds}, {condition.label}, {name}: {note}",
                      file=sys.stderr, flush=True)
    settings["load_after"] = load_average()

    measured = {}
    for c in under:
        summaries = {name: {key: spread(_values(starts, key)) for key, _ in KINDS}
                     for name, starts in runs[c.name].items()}
        measured[c.name] = {"label": c.label, "cpus": c.cpus, "summaries": summaries,
                            "ratios": _ratios(runs[c.name]), "runs": runs[c.name]}
    print(_table(settings, measured))
    args.json.parent.mkdir(parents=True, exist_ok=True)
    args.json.write_text(json.dumps({"settings": settings, "conditions": measured}, indent=2)
                         + "\n")
    print(f"\nRaw numbers: {args.json}")
    return 0 if all(m["summaries"]["kelvora"]["watcher_s"] for m in measured.values()) else 1


def _values(starts, key):
    return [c[key] for start in starts for c in start["cycles"] if key in c]


def _ratios(runs):
    """kelvora over before, from the medians of the starts of the same round."""
    if "before" not in runs:
        return {}
    found = {}
    for key, _ in KINDS:
        pairs = [(spread(_values([a], key)), spread(_values([b], key)))
                 for a, b in zip(runs["kelvora"], runs["before"])]
        ratios = [a["median"] / b["median"] for a, b in pairs if a and b and b["median"]]
        if ratios:
            found[key] = dict(spread(ratios), rounds=ratios)
    return found


def _table(settings, measured):
    lines = [f"{settings['rounds']} rounds of a start under each condition, {settings['cycles']} "
             f"cycles a start. Figures: median (low-high) over the cycles; kelvora/before: "
             f"median [interquartile range] of the per-round ratios of the medians.",
             f"Load average {settings['load_before']} before, {settings['load_after']} after; "
             f"{settings['machine']}.", ""]
    names = list(settings["commands"])
    columns = [(c, name) for c in measured.values() for name in names]
    with_ratios = any(c["ratios"] for c in measured.values())
    rows = [["", *(f"{name}, {c['label'].partition(',')[0]}" for c, name in columns)]]
    if with_ratios:
        rows[0] += [f"kelvora/before, {c['label'].partition(',')[0]}" for c in measured.values()]
    for key, label in KINDS:
        row = [label]
        for c, name in columns:
            m = c["summaries"][name][key]
            row.append(f"{m['median'] * 1000:.1f} ({m['low'] * 1000:.1f}-{m['high'] * 1000:.1f})"
                       if m else "-")
        if with_ratios:
            for c in measured.values():
                r = c["ratios"].get(key)
                row.append(f"{r['median']:.2f} [{r['q1']:.2f}-{r['q3']:.2f}]" if r else "-")
        rows.append(row)
    return "\n".join(lines + aligned(rows))


if __name__ == "__main__":
    sys.exit(main())
