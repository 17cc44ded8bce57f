"""Summaries of the runs: the table on stdout and the raw numbers as JSON.

Each round starts every browser once, one after the other, so the ratio of two browsers is taken
within a round, where both met much the same machine; the table gives the median of those
per-round ratios and their interquartile range (25th to 75th percentile)."""

import json

from .stats import spread
from .text import aligned

METRICS = [  # key, label, format
    ("startup_s", "start-up to the page's load (s)", "{:.3f}"),
    ("paint_s", "start-up to the page on screen (s)", "{:.3f}"),
    ("uss_mib", "private memory, USS (MiB)", "{:.1f}"),
    ("dirty_mib", "  of it written, private dirty (MiB)", "{:.1f}"),
    ("pss_mib", "PSS of the tree (MiB)", "{:.1f}"),
    ("idle_cpu_s", "CPU while idle, per 30 s (s)", "{:.3f}"),
    ("processes", "processes", "{:.0f}"),
]
TARGETS = [  # key, what, most kelvora/bare view may be
    ("startup_s", "start-up", 1.00),
    ("uss_mib", "private memory (USS)", 1.02),
]
IDLE_CPU_PER_30_S = 0.02


def _values(runs, key):
    return [r[key] for r in runs if "error" not in r and r.get(key) is not None]


def summarise(runs):
    """Per metric, the spread of the runs that finished and measured it."""
    done = [r for r in runs if "error" not in r]
    summary = {"ok": len(done), "of": len(runs),
               "shared_runs": sum(1 for r in done if r.get("shared_with")),
               "shared_with": sorted(set().union(*(r.get("shared_with", {}) for r in done)))}
    for key, *_ in METRICS:
        values = _values(runs, key)
        if values:
            summary[key] = spread(values)
    return summary


def round_ratios(runs, base="kelvora"):
    """For each other browser and metric: kelvora's figure over that browser's in the same round,
    for every round where both have one, and the spread of those ratios."""
    found = {}
    for name, theirs in runs.items():
        if name == base:
            continue
        for key, *_ in METRICS:
            pairs = [(a.get(key), b.get(key)) for a, b in zip(runs[base], theirs)
                     if "error" not in a and "error" not in b]
            ratios = [a / b for a, b in pairs if a is not None and b]
            if ratios:
                found.setdefault(f"{base}/{name}", {})[key] = dict(spread(ratios), rounds=ratios)
    return found


def table(settings, summaries, skipped, found_ratios):
    names = list(summaries)
    head = [f"{settings['rounds']} rounds, each starting {', '.join(names)} once (the order "
            f"turning round by round); memory {settings['settle']:g} s after the load; CPU over "
            f"{settings['idle']:g} s idle in {settings['idle_rounds']} of the rounds.",
            f"Figures: median (low-high) over the runs. Ratios: median [interquartile range] of "
            f"the per-round ratios.",
            f"Load average {settings['load_before']} before, {settings['load_after']} after; "
            f"{settings['cpus']} CPUs."]
    rows = [["", *names, *found_ratios]]
    for key, label, fmt in METRICS:
        scale = 30 / settings["idle"] if key == "idle_cpu_s" else 1
        row = [label]
        for name in names:
            m = summaries[name].get(key)
            row.append(f"{fmt.format(m['median'] * scale)} ({fmt.format(m['low'] * scale)}-"
                       f"{fmt.format(m['high'] * scale)})" if m else "-")
        for ratio in found_ratios.values():
            r = ratio.get(key)
            row.append(f"{r['median']:.3f} [{r['q1']:.3f}-{r['q3']:.3f}]" if r else "-")
        rows.append(row)
    notes = [f"{n}: {s['ok']} of {s['of']} runs finished" for n, s in summaries.items()
             if s["ok"] < s["of"]]
    notes += [f"{n}: left out, {note}" for n, note in skipped.items()]
    notes += [f"{n}: in {s['shared_runs']} of {s['ok']} runs other processes on the machine "
              f"({', '.join(s['shared_with'])}) mapped the same large files, which lowers PSS "
              f"and the clean part of USS" for n, s in summaries.items() if s["shared_runs"]]
    sections = [head, aligned(rows), notes, targets(settings, summaries, found_ratios)]
    return "\n\n".join("\n".join(lines) for lines in sections if lines)


def targets(settings, summaries, found_ratios):
    """Where kelvora stands against its targets: a note beside the figures, not a verdict."""
    lines = ["Targets (a note, not a check):"]
    to_bare = found_ratios.get("kelvora/bare view", {})
    for key, what, most in TARGETS:
        if key in to_bare:
            r = to_bare[key]
            lines.append(f"  {what} at most {most:.2f}x the bare view: {r['median']:.3f}x "
                         f"[{r['q1']:.3f}-{r['q3']:.3f}], {_met(r['median'] <= most)}")
        else:
            lines.append(f"  {what} at most {most:.2f}x the bare view: no bare-view figure")
    cpu = summaries.get("kelvora", {}).get("idle_cpu_s")
    if cpu:
        per_30 = cpu["median"] * 30 / settings["idle"]
        lines.append(f"  idle CPU at most {IDLE_CPU_PER_30_S} s per 30 s: {per_30:.3f} s, "
                     f"{_met(per_30 <= IDLE_CPU_PER_30_S)}")
    return lines


def _met(ok):
    return "met" if ok else "not met"


def write_json(path, settings, runs, summaries, skipped, found_ratios):
    path.parent.mkdir(parents=True, exist_ok=True)
    document = {"settings": settings, "runs": runs, "summaries": summaries,
                "ratios": found_ratios, "skipped": skipped}
    path.write_text(json.dumps(document, indent=2) + "\n")
