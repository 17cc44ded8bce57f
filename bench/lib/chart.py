"""The benchmark's figures as a picture: one panel a measure, the conditions side by side, a bar a
program at its median with whiskers over the interquartile range."""

import matplotlib

matplotlib.use("Agg")  # no display: files only
import matplotlib.pyplot as plt  # noqa: E402

matplotlib.rcParams.update({
    "svg.fonttype": "none",  # text stays text: a small file that reads as what it says
    "svg.hashsalt": "kelvora",  # the same figures give the same file
    "font.size": 9,
})

STARTUP_PANELS = [  # key, title, scale
    ("startup_s", "start-up to the page's load (s)", 1),
    ("paint_s", "start-up to the page on screen (s)", 1),
    ("dirty_mib", "private memory written, private dirty (MiB)", 1),
    ("uss_mib", "private memory, USS (MiB)", 1),
]
REACTION_PANEL = ("reaction times (ms)", 1000)
RATIO_PANEL = ("kelvora / chromium, per round (target at most 0.7)", "kelvora/chromium", 0.7)
COLOURS = ["#2a6fdb", "#9aa5b1", "#e0873a", "#6bb36b"]


def _short(label):
    cores, _, cache = label.partition(", ")
    return f"{cores}\n{cache}"


def _bars(axes, groups, series, scale):
    """groups: labels along x; series: name -> list (one a group) of spreads or None."""
    width = 0.8 / max(1, len(series))
    for i, (name, spreads) in enumerate(series.items()):
        xs, heights, low, high = [], [], [], []
        for g, m in enumerate(spreads):
            if m:
                xs.append(g + (i - (len(series) - 1) / 2) * width)
                heights.append(m["median"] * scale)
                low.append((m["median"] - m["q1"]) * scale)
                high.append((m["q3"] - m["median"]) * scale)
        axes.bar(xs, heights, width * 0.9, yerr=[low, high], capsize=2, label=name,
                 color=COLOURS[i % len(COLOURS)], error_kw={"elinewidth": 0.8})
    axes.set_xticks(range(len(groups)), groups)
    axes.grid(axis="y", linewidth=0.3)
    axes.set_axisbelow(True)


def draw(path, startup, reactions=None):
    """Writes the chart of `startup` (startup.py's JSON document) and, if given, `reactions`
    (reactions.py's) to `path` (.svg or .png)."""
    measured = startup["conditions"]
    panels = len(STARTUP_PANELS) + 1 + (1 if reactions else 0)
    columns = 2
    rows = (panels + columns - 1) // columns
    figure, axes = plt.subplots(rows, columns, figsize=(11, 3.2 * rows), squeeze=False)
    groups = [_short(c["label"]) for c in measured.values()]
    names = startup["settings"]["order"]
    for ax, (key, title, scale) in zip(axes.flat, STARTUP_PANELS):
        series = {name: [c["summaries"][name].get(key) for c in measured.values()]
                  for name in names}
        _bars(ax, groups, series, scale)
        ax.set_title(title)
    ax = axes.flat[len(STARTUP_PANELS)]
    title, pair, target = RATIO_PANEL
    series = {title_of: [c["ratios"].get(pair, {}).get(key) for c in measured.values()]
              for key, title_of, _ in [(k, t.partition(" (")[0], s) for k, t, s in STARTUP_PANELS]}
    _bars(ax, groups, series, 1)
    ax.axhline(target, color="#c03030", linewidth=0.8, linestyle="--")
    ax.set_title(title)
    ax.set_ylim(0, max(1.0, ax.get_ylim()[1]) * 1.3)  # room for the legend
    ax.legend(loc="upper left", fontsize=7, ncol=2)
    if reactions:
        ax = axes.flat[len(STARTUP_PANELS) + 1]
        conditions = list(reactions["conditions"].values())
        kinds = [("watcher_s", "watcher"), ("tab_s", "tab")]
        reaction_groups = [f"{what}\n{c['label'].partition(',')[0]}"
                           for _, what in kinds for c in conditions]
        series = {name: [c["summaries"][name][key] for key, _ in kinds for c in conditions]
                  for name in reactions["settings"]["commands"]}
        _bars(ax, reaction_groups, series, REACTION_PANEL[1])
        ax.set_title(REACTION_PANEL[0])
        ax.legend(loc="upper right", fontsize=8)
    for ax in list(axes.flat)[panels:]:
        ax.set_visible(False)
    axes.flat[0].legend(loc="upper left", fontsize=8)
    settings = startup["settings"]
    figure.suptitle(f"Kelvora, a bare Qt WebEngine view and chromium --app: medians of "
                    f"{settings['rounds']} rounds, whiskers the interquartile range\n"
                    f"{settings['started'][:10]}, {settings['machine']}; load average "
                    f"{settings['load_before']} before, {settings['load_after']} after",
                    fontsize=10)
    figure.tight_layout()
    figure.savefig(path, metadata={"Date": None} if str(path).endswith(".svg") else None)
    plt.close(figure)
