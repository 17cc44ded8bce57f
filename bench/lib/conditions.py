"""The machines a benchmark run stands in for: all of this machine's cores or two of them, with the
files in the page cache (warm) or with the page cache dropped before each start (cold), as on the
first start of the day."""

import os
from dataclasses import dataclass
from pathlib import Path

DROP_CACHES = Path("/proc/sys/vm/drop_caches")
TWO_CORES = 2


@dataclass(frozen=True)
class Condition:
    name: str  # the key in the JSON
    label: str  # as the report and the chart say it
    cpus: str = None  # a CPU list for taskset, or None for every core
    cold: bool = False  # the page cache dropped before each start


def two_cores():
    """The first two cores this process may run on, as a CPU list."""
    return ",".join(map(str, sorted(os.sched_getaffinity(0))[:TWO_CORES]))


def conditions(cold=True):
    """Every condition, or the warm ones only; the first is the one earlier runs measured."""
    every = len(os.sched_getaffinity(0))
    found = [Condition("warm", f"{every} cores, warm cache"),
             Condition("warm-2", f"{TWO_CORES} cores, warm cache", cpus=two_cores())]
    if cold:
        found += [Condition("cold", f"{every} cores, cold cache", cold=True),
                  Condition("cold-2", f"{TWO_CORES} cores, cold cache", cpus=two_cores(),
                            cold=True)]
    return found


def drop_page_cache():
    """Writes what is waiting to the disk and drops the page cache. Pages that running programs
    map stay (the test kit's X server, and whatever else runs on the machine)."""
    os.sync()
    DROP_CACHES.write_text("3\n")


def cold_starts_refused():
    """Why the page cache cannot be dropped here (not root, or a container), or None if it can."""
    try:
        drop_page_cache()
    except OSError as e:
        return f"cannot write {DROP_CACHES} ({e.strerror}); the cold-cache rounds are left out"
    return None


def pinned(program_class, cpus):
    """`program_class` (a test-kit program) started under taskset on `cpus`, which its processes
    inherit; the class itself for None."""
    if not cpus:
        return program_class

    class Pinned(program_class):
        def command(self, args):
            return ["taskset", "--cpu-list", cpus, *super().command(args)]
    Pinned.__name__ = f"Pinned{program_class.__name__}"
    return Pinned
