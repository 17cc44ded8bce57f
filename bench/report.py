"""Summaries of the runs: the table on stdout and the raw numbers as JSON."""

import json
import statistics

METRICS = [  # key, label, unit, format
    ("startup_s", "start-up to login page", "s", "{:.2f}"),
    ("pss_mib", "PSS of the tree", "MiB", "{:.0f}"),
    ("idle_cpu_s", "CPU while idle", "s", "{:.3f}"),
]
STARTUP_AND_PSS_MARGIN = 1.05  # within 5% of the bare view
IDLE_CPU_PER_30_S = 0.02


def summarise(runs):
    """Median, low and high of each metric over the runs that finished."""
    done = [r for r in runs if "error" not in r]
    summary = {"ok": len(done), "of": len(runs),
               "shared_runs": sum(1 for r in done if r.get("shared_with")),
               "shared_with": sorted(set().union(*(r.get("shared_with", {}) for r in done)))}
    for key, *_ in METRICS:
        values = [r[key] for r in done]
        if values:
            summary[key] = {"median": statistics.median(values), "low": min(values),
                            "high": max(values)}
    return summary


def ratios(summaries, base="kelvora"):
    """kelvora's median over each other browser's, per metric."""
    found = {}
    for name, summary in summaries.items():
        if name == base:
            continue
        for key, *_ in METRICS:
            mine, theirs = summaries[base].get(key), summary.get(key)
            if mine and theirs and theirs["median"] > 0:
                found.setdefault(f"{base}/{name}", {})[key] = mine["median"] / theirs["median"]
    return found


def table(settings, summaries, skipped, found_ratios):
    names = list(summaries)
    head = [f"{settings['runs']} cold runs each, alternating {', '.join(names)}; "
            f"PSS {settings['settle']:g} s after the load; CPU over {settings['idle']:g} s idle "
            f"on the login page (figures: median, low-high)"]
    rows = [["", *names, *found_ratios]]
    for key, label, unit, fmt in METRICS:
        row = [f"{label} ({unit})"]
        for name in names:
            m = summaries[name].get(key)
            row.append(f"{fmt.format(m['median'])} ({fmt.format(m['low'])}-"
                       f"{fmt.format(m['high'])})" if m else "-")
        for ratio in found_ratios.values():
            row.append(f"{ratio[key]:.2f}" if key in ratio else "-")
        rows.append(row)
    notes = [f"{n}: {s['ok']} of {s['of']} runs finished" for n, s in summaries.items()
             if s["ok"] < s["of"]]
    notes += [f"{n}: left out, {note}" for n, note in skipped.items()]
    notes += [f"{n}: PSS reads low in {s['shared_runs']} of {s['ok']} runs: other processes "
              f"on the machine ({', '.join(s['shared_with'])}) mapped the same large files"
              for n, s in summaries.items() if s["shared_runs"]]
    sections = [head, _aligned(rows), notes, targets(settings, summaries, found_ratios)]
    return "\n\n".join("\n".join(lines) for lines in sections if lines)


def targets(settings, summaries, found_ratios):
    """Where kelvora stands against its targets: a note beside the figures, not a verdict."""
    lines = ["Targets (a note, not a check):"]
    to_bare = found_ratios.get("kelvora/bare view", {})
    for key, what in (("startup_s", "start-up"), ("pss_mib", "PSS")):
        if key in to_bare:
            lines.append(f"  {what} within 5% of the bare view: {to_bare[key]:.2f}x, "
                         f"{_met(to_bare[key] <= STARTUP_AND_PSS_MARGIN)}")
        else:
            lines.append(f"  {what} within 5% of the bare view: no bare-view figure")
    cpu = summaries.get("kelvora", {}).get("idle_cpu_s")
    if cpu:
        per_30 = cpu["median"] * 30 / settings["idle"]
        lines.append(f"  idle CPU under {IDLE_CPU_PER_30_S} s per 30 s: {per_30:.3f} s per 30 s, "
                     f"{_met(per_30 < IDLE_CPU_PER_30_S)}")
    return lines


def _met(ok):
    return "met" if ok else "not met"


def _aligned(rows):
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    return ["  ".join(cell.ljust(w) if i == 0 else cell.rjust(w)
                      for i, (cell, w) in enumerate(zip(row, widths))).rstrip() for row in rows]


def write_json(path, settings, runs, summaries, skipped, found_ratios):
    path.parent.mkdir(parents=True, exist_ok=True)
    document = {"settings": settings, "runs": runs, "summaries": summaries,
                "ratios": found_ratios, "skipped": skipped}
    path.write_text(json.dumps(document, indent=2) + "\n")
