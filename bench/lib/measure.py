"""One start of one browser in a fresh X session, demo service, work folder and HOME: the time to
the login page's load beacon and to its first paint on screen, the tree's memory once it has
settled, and, if asked, its CPU while it idles."""

import shutil
import tempfile
import time
from collections import Counter
from pathlib import Path

from .conditions import drop_page_cache
from .kit import (CpuMeter, DemoService, XSession, is_beacon, private_kib, process_name,
                  sharing_processes, total_pss_kib, wait_until)
from .peers import Peer
from .x11 import paint_watch

SAMPLE_INTERVAL = 0.5  # how often the tree is walked while it settles and idles
SCREEN = (1920, 1080)
# A point of the login page's background, outside its card, in any maximised window.
PAGE_BACKGROUND = (100, 600, 0xEEF2F7)


class RunFailed(Exception):
    pass


def measure(peer: Peer, settle, idle=None, condition=None, load_timeout=60):
    """The figures of one run (see the return below); RunFailed if it fails. `idle` seconds of CPU
    are counted after the settling, or none if it is None. Under `condition` (conditions.py) the
    browser runs on its cores, and from a cold page cache if it says so."""
    workdir = Path(tempfile.mkdtemp(prefix="kelvora-bench-"))
    program = watch = None
    try:
        with XSession(*SCREEN, margins={}) as x, DemoService(quiet=True) as service:
            watch = paint_watch(x.display, *PAGE_BACKGROUND).start()
            if condition and condition.cold:
                drop_page_cache()
            exec_time = time.time()  # the service stamps requests with the same clock
            program = peer.start(x, service, workdir, cpus=condition.cpus if condition else None)
            loaded = wait_for_login_beacon(program, service, load_timeout)

            _watch(program, until=loaded["t"] + settle)
            watch.stop()
            tree = program.process_tree()
            private = [private_kib(pid) for pid in tree]
            clean, dirty = sum(p[0] for p in private), sum(p[1] for p in private)
            pss_kib = total_pss_kib(tree)
            # Its own X server maps some of the same libraries, alike for every browser.
            others = sharing_processes(tree, ignore={x.xvfb.pid, x.openbox.pid})
            sharing = Counter(filter(None, map(process_name, others)))
            result = {"startup_s": round(loaded["t"] - exec_time, 4),
                      "paint_s": round(watch.seen() - exec_time, 4) if watch.seen() else None,
                      "uss_mib": round((clean + dirty) / 1024, 2),
                      "dirty_mib": round(dirty / 1024, 2),
                      "pss_mib": round(pss_kib / 1024, 2), "processes": len(tree),
                      "shared_with": dict(sorted(sharing.items()))}
            if idle:
                result["idle_cpu_s"] = round(_idle_cpu(program, tree, idle), 3)
            return result
    finally:
        if watch:
            watch.stop()
        if program:
            program.stop()
        shutil.rmtree(workdir, ignore_errors=True)


def warm_up(peer, condition=None, load_timeout=60):
    """One start of `peer` to its page's load, unmeasured: it brings its files back into the page
    cache after cold starts."""
    workdir = Path(tempfile.mkdtemp(prefix="kelvora-bench-"))
    program = None
    try:
        with XSession(*SCREEN, margins={}) as x, DemoService(quiet=True) as service:
            program = peer.start(x, service, workdir, cpus=condition.cpus if condition else None)
            wait_for_login_beacon(program, service, load_timeout)
    finally:
        if program:
            program.stop()
        shutil.rmtree(workdir, ignore_errors=True)


def _idle_cpu(program, tree, seconds):
    meter = CpuMeter()
    meter.start(tree)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        time.sleep(min(SAMPLE_INTERVAL, max(0.0, end - time.monotonic())))
        _check_running(program)
        meter.sample(program.process_tree())
    return meter.seconds()


def wait_for_login_beacon(program, service, timeout):
    """The demo service's record of the login page's load; RunFailed if the program ends first or
    the page does not load within `timeout` seconds."""
    def beacon():
        _check_running(program)
        return next((r for r in service.requests() if is_beacon(r, "qrLogin")), None)
    try:
        return wait_until(beacon, timeout, interval=0.02, message="the login page's beacon")
    except AssertionError as e:
        raise RunFailed(f"{e}\n{program.output_tail(1500)}") from None


def _watch(program, until):
    """Waits until the epoch time `until`, noting the program's processes as they come."""
    while time.time() < until:
        _check_running(program)
        program.process_tree()
        time.sleep(min(SAMPLE_INTERVAL, max(0.0, until - time.time())))


def _check_running(program):
    if not program.running():
        raise RunFailed(f"exited with {program.proc.returncode}\n{program.output_tail(1500)}")
