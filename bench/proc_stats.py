"""What /proc says about a set of processes: their memory (PSS) and the CPU time they spend."""

import os
from pathlib import Path

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def pss_kib(pid):
    """Proportional set size in KiB, or None once the process is gone (or a zombie)."""
    try:
        text = Path(f"/proc/{pid}/smaps_rollup").read_text()
    except OSError:
        return None
    for line in text.splitlines():
        if line.startswith("Pss:"):
            return int(line.split()[1])
    return None


def total_pss_kib(pids):
    return sum(filter(None, (pss_kib(pid) for pid in pids)))


def cpu_sample(pid):
    """(start time, utime + stime in seconds) of a live process, or None."""
    try:
        text = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    # The name may hold spaces and parentheses; the fields after it start with the state.
    fields = text[text.rindex(")") + 2:].split()
    utime, stime, started = int(fields[11]), int(fields[12]), int(fields[19])
    return started, (utime + stime) / TICKS_PER_SECOND


class CpuMeter:
    """CPU time a changing set of processes spends from start() on. A process first seen later
    counts from zero; one that exits keeps what it had at its last sample. Pid and start time
    together name a process, so a reused pid is a new one."""

    def __init__(self):
        self.base = {}
        self.last = {}

    def start(self, pids):
        self.base.clear()
        self.last.clear()
        for pid in pids:
            sample = cpu_sample(pid)
            if sample:
                key = (pid, sample[0])
                self.base[key] = self.last[key] = sample[1]

    def sample(self, pids):
        for pid in pids:
            sample = cpu_sample(pid)
            if sample:
                key = (pid, sample[0])
                self.base.setdefault(key, 0.0)
                self.last[key] = sample[1]

    def seconds(self):
        return sum(self.last[key] - self.base[key] for key in self.last)


def process_name(pid):
    """The command name of a process, or None once it is gone."""
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return None


def mapped_files(pid):
    """Paths of the files a process has mapped."""
    try:
        text = Path(f"/proc/{pid}/maps").read_text()
    except OSError:
        return set()
    fields = (line.split(None, 5) for line in text.splitlines())
    return {f[5] for f in fields if len(f) == 6 and f[5].startswith("/")}


def sharing_processes(tree, ignore=(), min_size=32 << 20):
    """Processes outside `tree` and `ignore` that map one of the large files the tree maps.
    Each of them takes a share of those pages, so the tree's PSS reads lower while they run."""
    large = set()
    for path in set().union(*(mapped_files(pid) for pid in tree)):
        try:
            if os.stat(path).st_size >= min_size:
                large.add(path)
        except OSError:
            pass
    others = (int(e.name) for e in Path("/proc").iterdir() if e.name.isdigit())
    return [pid for pid in others
            if pid not in tree and pid not in ignore and mapped_files(pid) & large]
