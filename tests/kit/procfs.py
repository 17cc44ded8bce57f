"""What /proc says about processes: the one reader the tests, the benchmarks and the tour share."""

import os
from collections import namedtuple
from pathlib import Path

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")

# state: R, S, Z ...; cpu_s: user + system time in seconds; started: clock ticks after boot, which
# together with the pid names one process (pids are reused).
Stat = namedtuple("Stat", "pid state ppid session cpu_s started")


def pids():
    """Every process there is now."""
    return [int(e.name) for e in Path("/proc").iterdir() if e.name.isdigit()]


def stat(pid, tid=None):
    """A process's Stat (or, given `tid`, one of its threads'), or None once it is gone."""
    path = f"/proc/{pid}/stat" if tid is None else f"/proc/{pid}/task/{tid}/stat"
    try:
        text = Path(path).read_text()
    except OSError:
        return None
    # The name may hold spaces and parentheses; the fields after it start with the state.
    f = text[text.rindex(")") + 2:].split()
    return Stat(tid or pid, f[0], int(f[1]), int(f[3]), (int(f[11]) + int(f[12])) / TICKS_PER_SECOND,
                int(f[19]))


def thread_cpu_s(pid):
    """{(thread id, start time): CPU seconds} of each thread of a process, {} once it is gone.
    The scheduler counts in nanoseconds (where stat counts clock ticks of 10 ms), which an idle
    program needs: it spends a few ticks in half a minute."""
    found = {}
    try:
        tids = [int(e.name) for e in Path(f"/proc/{pid}/task").iterdir()]
    except OSError:
        return found
    for tid in tids:
        info = stat(pid, tid)
        try:
            seconds = int(Path(f"/proc/{pid}/task/{tid}/schedstat").read_text().split()[0]) / 1e9
        except (OSError, IndexError, ValueError):
            seconds = info.cpu_s if info else None
        if info and seconds is not None:
            found[(tid, info.started)] = seconds
    return found


def alive(pid, started=None):
    """True while the process runs and is not a zombie (and, if given, began at `started`)."""
    s = stat(pid)
    return bool(s) and s.state != "Z" and (started is None or s.started == started)


def command_line(pid):
    """The arguments a process was started with, as text; [] once it is gone."""
    try:
        raw = Path(f"/proc/{pid}/cmdline").read_bytes()
    except OSError:
        return []
    return raw.decode(errors="replace").split("\0")[:-1] if raw else []


def process_name(pid):
    """The command name of a process, or None once it is gone."""
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return None


def _rollup(pid):
    try:
        text = Path(f"/proc/{pid}/smaps_rollup").read_text()
    except OSError:
        return {}
    return {line.split(":")[0]: int(line.split()[1]) for line in text.splitlines()[1:]
            if line.split()[1].isdigit()}


def pss_kib(pid):
    """Proportional set size in KiB, or None once the process is gone (or a zombie)."""
    return _rollup(pid).get("Pss")


def private_kib(pid):
    """(Private_Clean, Private_Dirty) in KiB, (0, 0) once the process is gone. The clean part is
    mostly library code that no process outside this one maps just now, so it changes with what
    else runs on the machine; the dirty part is the process's own."""
    r = _rollup(pid)
    return r.get("Private_Clean", 0), r.get("Private_Dirty", 0)


def uss_kib(pid):
    """Private_Clean + Private_Dirty in KiB, or 0 once the process is gone."""
    return sum(private_kib(pid))


def total_pss_kib(tree):
    return sum(filter(None, (pss_kib(pid) for pid in tree)))


def open_fds(pid):
    try:
        return sum(1 for _ in Path(f"/proc/{pid}/fd").iterdir())
    except OSError:
        return 0


def mapped_files(pid):
    """Paths of the files a process has mapped."""
    try:
        text = Path(f"/proc/{pid}/maps").read_text()
    except OSError:
        return set()
    fields = (line.split(None, 5) for line in text.splitlines())
    return {f[5] for f in fields if len(f) == 6 and f[5].startswith("/")}


def process_tree(root):
    """`root` and every process it started: its descendants, and whatever runs in the session it
    leads (a process whose parent ended is handed to another parent, but keeps its session)."""
    table = {s.pid: s for s in map(stat, pids()) if s}
    # The kernel does not reuse a pid while a session of that number lives, so this stays exact
    # after `root` itself has ended.
    tree = {pid for pid, s in table.items() if pid == root or s.session == root}
    grown = True
    while grown:
        children = {pid for pid, s in table.items() if s.ppid in tree} - tree
        grown = bool(children)
        tree |= children
    return {pid: table[pid] for pid in tree}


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
    return [pid for pid in pids()
            if pid not in tree and pid not in ignore and mapped_files(pid) & large]


class CpuMeter:
    """CPU time a changing set of processes spends from start() on, thread by thread. A thread
    first seen later counts from zero; one that ends keeps what it had at its last sample (so the
    last moments of a thread that ends between two samples are lost). Thread id and start time
    together name a thread, so a reused id is a new one."""

    def __init__(self):
        self.base = {}
        self.last = {}

    def start(self, tree):
        self.base.clear()
        self.last.clear()
        for pid in tree:
            for key, seconds in thread_cpu_s(pid).items():
                self.base[key] = self.last[key] = seconds

    def sample(self, tree):
        for pid in tree:
            for key, seconds in thread_cpu_s(pid).items():
                self.base.setdefault(key, 0.0)
                self.last[key] = seconds

    def seconds(self):
        return sum(self.last[key] - self.base[key] for key in self.last)
