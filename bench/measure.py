"""One cold run of one browser: a fresh X session, demo service, work folder and HOME; the time
to the login page's load beacon, the tree's PSS once it has settled, and its CPU while idle."""

import shutil
import tempfile
import time
from collections import Counter
from pathlib import Path

from peers import Peer  # first: it puts the test kit on the path
from harness import DemoService, XSession, is_beacon, wait_until
from procfs import CpuMeter, process_name, sharing_processes, total_pss_kib

SAMPLE_INTERVAL = 0.5  # how often the tree is walked while it idles


class RunFailed(Exception):
    pass


def measure(peer: Peer, settle, idle, load_timeout=60):
    """The figures of one run (see the return below); RunFailed if it fails."""
    workdir = Path(tempfile.mkdtemp(prefix="kelvora-bench-"))
    program = None
    try:
        with XSession(1920, 1080, margins={}) as x, DemoService(quiet=True) as service:
            exec_time = time.time()  # the service stamps requests with the same clock
            program = peer.start(x, service, workdir)
            loaded = _wait_for_login_beacon(program, service, load_timeout)

            _watch(program, until=loaded["t"] + settle)
            tree = program.process_tree()
            pss_kib = total_pss_kib(tree)
            # Its own X server maps some of the same libraries, alike for every browser.
            others = sharing_processes(tree, ignore={x.xvfb.pid, x.openbox.pid})
            sharing = Counter(filter(None, map(process_name, others)))

            meter = CpuMeter()
            meter.start(tree)
            end = time.monotonic() + idle
            while time.monotonic() < end:
                time.sleep(min(SAMPLE_INTERVAL, max(0.0, end - time.monotonic())))
                _check_running(program)
                tree = program.process_tree()
                meter.sample(tree)
            return {"startup_s": round(loaded["t"] - exec_time, 4),
                    "pss_mib": round(pss_kib / 1024, 2),
                    "idle_cpu_s": round(meter.seconds(), 3), "processes": len(tree),
                    "shared_with": dict(sorted(sharing.items()))}
    finally:
        if program:
            program.stop()
        shutil.rmtree(workdir, ignore_errors=True)


def _wait_for_login_beacon(program, service, timeout):
    def beacon():
        _check_running(program)
        return next((r for r in service.requests() if is_beacon(r, "qrLogin")), None)
    try:
        return wait_until(beacon, timeout, interval=0.05, message="the login page's beacon")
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
