"""Summaries of the runs: the tables on stdout and the raw numbers as JSON.

Each round starts every browser once under each condition, one after the other, so the ratio of
two browsers is taken within a round and condition, where both met much the same machine; the
tables give the median of those per-round ratios and their interquartile range (25th to 75th
percentile)."""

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
TARGETS = [  # key, what, the browser it is measured against, most kelvora/that browser may be
    ("startup_s", "start-up", "bare view", 1.00),
    ("uss_mib", "private memory (USS)", "bare view", 1.02),
    ("startup_s", "start-up", "chromium", 0.70),
    ("uss_mib", "private memory (USS)", "chromium", 0.70),
    ("dirty_mib", "private dirty memory", "chromium", 0.70),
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


def table(settings, measured, skipped):
    """The report: what was run, then for each condition (`measured`: name -> dict of label,
    summaries and ratios) a table of the figures and per-round ratios, then the targets."""
    names = settings["order"]
    head = [f"{settings['rounds']} rounds, each starting {', '.join(names)} once under each "
            f"condition (the order turning round by round); memory {settings['settle']:g} s after "
            f"the load; CPU over {settings['idle']:g} s idle in {settings['idle_rounds']} of the "
            f"rounds, {measured[next(iter(measured))]['label']}.",
            "Figures: median (low-high) over the runs. Ratios: median [interquartile range] of "
            "the per-round ratios.",
            f"Load average {settings['load_before']} before, {settings['load_after']} after; "
            f"{settings['cpus']} CPUs; two cores are CPUs {settings['two_cores']}."]
    notes = [f"{n}: left out, {note}" for n, note in skipped.items()]
    sections = [head, notes]
    for condition in measured.values():
        sections += [[condition["label"] + ":", *_figures(settings, condition)]]
    sections += [_sharing(measured), targets(settings, measured)]
    return "\n\n".join("\n".join(lines) for lines in sections if lines)


def _figures(settings, condition):
    summaries, found_ratios = condition["summaries"], condition["ratios"]
    rows = [["", *summaries, *found_ratios]]
    for key, label, fmt in METRICS:
        if not any(key in s for s in summaries.values()):
            continue
        scale = 30 / settings["idle"] if key == "idle_cpu_s" else 1
        row = [label]
        for summary in summaries.values():
            m = summary.get(key)
            row.append(f"{fmt.format(m['median'] * scale)} ({fmt.format(m['low'] * scale)}-"
                       f"{fmt.format(m['high'] * scale)})" if m else "-")
        for ratio in found_ratios.values():
            r = ratio.get(key)
            row.append(f"{r['median']:.3f} [{r['q1']:.3f}-{r['q3']:.3f}]" if r else "-")
        rows.append(row)
    notes = [f"{n}: {s['ok']} of {s['of']} runs finished" for n, s in summaries.items()
             if s["ok"] < s["of"]]
    return aligned(rows) + notes


def _sharing(measured):
    """Who else mapped the browsers' large files, over all conditions."""
    notes = []
    for name in next(iter(measured.values()))["summaries"]:
        summaries = [m["summaries"][name] for m in measured.values()]
        shared = sum(s["shared_runs"] for s in summaries)
        if shared:
            others = sorted(set().union(*(s["shared_with"] for s in summaries)))
            notes.append(f"{name}: in {shared} of {sum(s['ok'] for s in summaries)} runs other "
                         f"processes on the machine ({', '.join(others)}) mapped the same large "
                         f"files, which lowers PSS and the clean part of USS, and keeps those "
                         f"files' pages in memory through a cold start")
    return notes


def targets(settings, measured):
    """Where kelvora stands against its targets under each condition: a note beside the figures,
    not a verdict."""
    lines = ["Targets (a note, not a check):"]
    for condition in measured.values():
        lines.append(f"  {condition['label']}:")
        for key, what, peer, most in TARGETS:
            r = condition["ratios"].get(f"kelvora/{peer}", {}).get(key)
            lines.append(f"    {what} at most {most:.2f}x {peer}: " +
                         (f"{r['median']:.3f}x [{r['q1']:.3f}-{r['q3']:.3f}], "
                          f"{_met(r['median'] <= most)}" if r else f"no figure of {peer}"))
        cpu = condition["summaries"].get("kelvora", {}).get("idle_cpu_s")
        if cpu:
            per_30 = cpu["median"] * 30 / settings["idle"]
            lines.append(f"    idle CPU at most {IDLE_CPU_PER_30_S} s per 30 s: {per_30:.3f} s, "
                         f"{_met(per_30 <= IDLE_CPU_PER_30_S)}")
    return lines


def _met(ok):
    return "met" if ok else "not met"


def write_json(path, settings, measured, skipped):
    path.parent.mkdir(parents=True, exist_ok=True)
    document = {"settings": settings, "conditions": measured, "skipped": skipped}
    path.write_text(json.dumps(document, indent=2) + "\n")
