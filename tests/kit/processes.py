"""Running tools and ending processes; the life of what a test starts (Started)."""

import os
import signal
import subprocess

import procfs
from waiting import WaitTimeout, wait_until


def run(args, env=None, check=True, timeout=10):
    """Runs a small tool (xprop, xdotool, ...) and returns its stdout."""
    done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)
    if check and done.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, args))} failed ({done.returncode}): "
                           f"{done.stderr.strip()}")
    return done.stdout


def stop_process(proc, timeout=5):
    """Ends a process we started: asked to terminate, killed when it does not within `timeout`."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout)


def end_group(proc, timeout=5):
    """Ends a process we started in a session of its own, then whatever it started there.

    The leader goes first, so that it can clean up after its children (mutter removes the
    lock files of its Xwayland displays only while Xwayland still runs)."""
    if proc is None:
        return
    stop_process(proc, timeout)
    try:
        os.killpg(proc.pid, signal.SIGKILL)  # stragglers of the group, if any
    except (ProcessLookupError, PermissionError):
        pass


def end_pid(pid, timeout=5):
    """Terminates a process that is not our child and waits until it is gone."""
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        wait_until(lambda: not procfs.alive(pid), timeout)
    except WaitTimeout:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def end_with_descendants(pid):
    """Ends a process that is not our child, after every living process it started."""
    for descendant in sorted(set(procfs.process_tree(pid)) - {pid}, reverse=True):
        if procfs.alive(descendant):
            end_pid(descendant)
    end_pid(pid)


class Started:
    """Something a test starts and must end: its constructor starts it through start_or_stop(),
    stop() ends everything it started (safe to call more than once, and after a start that
    failed half way), and a with-block stops it on leaving."""

    def start_or_stop(self, start, *args):
        """Runs start(*args); when that fails, stops what it had started and raises again."""
        try:
            start(*args)
        except BaseException:
            self.stop()
            raise

    def stop(self):
        raise NotImplementedError

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
