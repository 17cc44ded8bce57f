"""The program, started as a user starts it, and what it shows: its windows, the restore tab, its
processes and output."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

import procfs
from demo_client import is_beacon
from processes import Started, run
from waiting import WaitTimeout, wait_until
from x_windows import XWindows

REPO = Path(__file__).resolve().parents[2]
DEFAULT_BIN = REPO / "build" / "bin" / "kelvora"
# The program takes its service's address from here when the file exists; the tests map the
# address built in onto the demo service, and a package install begins from what the file says.
SETTINGS_FILE = Path("/etc/kelvora/kelvora.conf")


def program_path():
    return Path(os.environ.get("KELVORA_BIN", str(DEFAULT_BIN)))


def service_host():
    return os.environ.get("KELVORA_SERVICE_HOST", "classroom.kelvora.test")


def files_holding(folders, values):
    """"path: value" for each file below `folders` that holds one of `values`, as Latin-1 or
    UTF-16 text (the two ways Chromium keeps stored text)."""
    found = []
    for folder in folders:
        for path in Path(folder).rglob("*"):
            if path.is_file() and not path.is_symlink():
                try:
                    data = path.read_bytes()
                except FileNotFoundError:  # the program deleted it meanwhile
                    continue
                found += [f"{path}: {v}" for v in values
                          if v.encode() in data or v.encode("utf-16-le") in data]
    return found


class Kelvora(Started, XWindows):
    """The program, started as a user would from a terminal in `workdir`, in the desktop session
    `xsession`; its windows are looked at as XWindows looks at that session's."""

    def __init__(self, xsession, service, workdir, args=(), home=None, binary=None, extra_env=None):
        if SETTINGS_FILE.exists():
            raise AssertionError(f"{SETTINGS_FILE} exists on this machine, so the program would not "
                                 f"use the address built in; remove it (or the kelvora package) "
                                 f"to run the tests")
        XWindows.__init__(self, xsession)
        self.extra_env = dict(extra_env or {})
        self.service = service
        self.workdir = Path(workdir)
        self.binary = Path(binary) if binary else program_path()
        self.proc = None
        self.seen = {}  # pid -> start time, of every process of the program seen so far
        self.tmp = Path(tempfile.mkdtemp(prefix="kelvora-run-"))
        self.home = Path(home) if home else self.tmp / "home"
        self.stdout_path = self.tmp / "stdout.txt"
        self.stderr_path = self.tmp / "stderr.txt"
        self.start_or_stop(self._start, args)

    def _start(self, args):
        self.home.mkdir(parents=True, exist_ok=True)
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen(self.command(args), cwd=self.workdir,
                                         env=self.env(), stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=err, start_new_session=True)

    def command(self, args):
        rules = f"--host-resolver-rules=MAP {service_host()} 127.0.0.1:{self.service.port}"
        return [str(self.binary), rules, *args]

    def env(self):
        env = self.x.env()
        env["HOME"] = str(self.home)
        env.update(self.extra_env)
        # Let everything Qt keeps per user follow HOME, so a stray profile shows up there.
        for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
            env.pop(name, None)
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"  # Chromium's sandbox refuses root
        return env

    # --- output and exit ---

    def stdout(self):
        return self.stdout_path.read_text(errors="replace")

    def stderr(self):
        return self.stderr_path.read_text(errors="replace")

    def output_tail(self, limit=3000):
        return f"--- stderr ---\n{self.stderr()[-limit:]}\n--- stdout ---\n{self.stdout()[-limit:]}"

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=10):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise WaitTimeout(f"the program did not exit within {timeout:g} s\n"
                              f"{self.output_tail()}") from None

    def wait_for_beacon(self, page, timeout=30):
        """The demo service's record of `page` having loaded; fails early if the program ends."""
        def loaded():
            if not self.running():
                raise AssertionError(f"the program exited ({self.proc.returncode}) before the "
                                     f"{page} page loaded\n{self.output_tail()}")
            return next((r for r in self.service.requests() if is_beacon(r, page)), None)
        try:
            return wait_until(loaded, timeout, interval=0.1, message=f"the {page} page's beacon")
        except WaitTimeout as e:
            raise WaitTimeout(f"{e}\n{self.output_tail()}") from None

    # --- its windows ---

    def windows(self, name="Kelvora"):
        """Ids of managed windows whose title is exactly `name`, oldest first."""
        return [wid for wid, _, title in self.clients() if title == name]

    def main_windows(self):
        """Windows named "Kelvora" that are not dialogs (a message box may share the name)."""
        return [w for w in self.windows() if not self.is_dialog(w)]

    def wait_for_window(self, name="Kelvora", timeout=30):
        def found():
            if not self.running():
                raise AssertionError(f"the program exited ({self.proc.returncode}) before "
                                     f"a window {name!r} appeared\n{self.output_tail()}")
            ids = [w for w in self.windows(name) if self.is_viewable(w) and not self.is_dialog(w)]
            return ids[-1] if ids else None
        return wait_until(found, timeout, interval=0.1, message=f"a viewable window {name!r}")

    def window_titles(self):
        """Titles of the windows that belong to the program's processes."""
        tree = self.process_tree()
        return {title for _, pid, title in self.clients() if pid in tree}

    def process_windows(self):
        """Managed windows that belong to one of the program's processes (_NET_WM_PID)."""
        tree = self.process_tree()
        return [wid for wid, pid, _ in self.clients() if pid in tree]

    def wait_for_state(self, predicate, timeout=10, what="the expected state"):
        """Waits until predicate(WindowState) holds for the main window, looked up afresh each
        time; returns (window id, state)."""
        last = []

        def check():
            if not self.running():
                raise AssertionError(f"the program exited ({self.proc.returncode}) while "
                                     f"waiting for {what}\n{self.output_tail()}")
            # A minimised window is unmapped, so viewable windows alone would not do here.
            wids = self.main_windows()
            if not wids:
                return None
            wid = wids[-1]
            state = self.window_state(wid)
            last[:] = [state]
            return (wid, state) if predicate(state) else None
        try:
            return wait_until(check, timeout, interval=0.1)
        except WaitTimeout:
            raise WaitTimeout(f"the main window did not reach {what} within {timeout:g} s "
                              f"(last: {last[0] if last else 'no window'})\n{self.output_tail()}") from None

    def close(self, wid=None):
        """Asks the window manager to close the main window, as its close button does."""
        super().close(wid or self.wait_for_window(timeout=5))

    def answer_boxes_until_exit(self, timeout=20):
        """Presses Return in every window of the program other than a main window until it ends (or
        `timeout` passes), as a user answering its message boxes does. Gives the boxes answered
        ({window id: title}) and the main windows seen meanwhile."""
        boxes, mains = {}, set()
        deadline = time.monotonic() + timeout
        while self.running() and time.monotonic() < deadline:
            mains.update(self.main_windows())
            tree = self.process_tree()
            titles = {wid: title for wid, pid, title in self.clients() if pid in tree}
            for wid in set(titles) - set(self.main_windows()):
                boxes[wid] = titles[wid]
                self.press_return(wid)
            time.sleep(0.1)
        return boxes, mains

    # --- the restore tab ---

    def tab(self):
        """The restore tab's window, shown or not; None before it exists."""
        out = run(["xdotool", "search", "--all", "--pid", str(self.proc.pid), "--name", "^Form2$"],
                  env=self.x.env(), check=False)
        ids = [int(line) for line in out.split()]
        return ids[-1] if ids else None

    def wait_for_tab(self, timeout=10):
        return wait_until(self.tab, timeout, message="the tab window")

    def tab_at(self):
        g = self.geometry(self.wait_for_tab())
        return dict(x=g["x"], y=g["y"])

    def tab_shown(self):
        tab = self.tab()
        return bool(tab) and self.is_viewable(tab)

    def wait_tab(self, shown, at=None, timeout=1.5, what=None):
        """Waits until the tab is shown (or hidden) and, if given, at `at` = dict(x, y)."""
        def check():
            return self.tab_shown() == shown and (at is None or self.tab_at() == at)
        try:
            wait_until(check, timeout)
        except WaitTimeout:
            raise WaitTimeout(f"the tab did not become {what or ('shown' if shown else 'hidden')}"
                              f"{f' at {at}' if at else ''} within {timeout:g} s "
                              f"(shown: {self.tab_shown()}, at {self.tab_at()})") from None

    def click_tab(self, away=(200, 200)):
        """Moves the pointer onto the tab, clicks it, and moves the pointer away again."""
        g = self.geometry(self.wait_for_tab())
        env = self.x.env()
        # Near its left edge, where the docked tab and the one slid out under the pointer overlap.
        run(["xdotool", "mousemove", str(g["x"] + g["width"] // 6), str(g["y"] + g["height"] // 2)],
            env=env)
        run(["xdotool", "sleep", "0.3", "click", "1", "sleep", "0.2",
             "mousemove", *map(str, away)], env=env)

    def restore_by_hand(self, wid, timeout=10):
        """Brings the minimised main window back as a user would: with the window manager (a task
        bar button), or, where it keeps nothing minimised, with the restore tab."""
        if self.x.can_minimise:
            run(["wmctrl", "-i", "-a", hex(wid)], env=self.x.env())
        else:
            self.wait_tab(True, timeout=5)
            self.click_tab()
        return self.wait_for_state(self.restored, timeout, what="restored maximised")

    # --- processes ---

    def process_tree(self):
        """Pids of the program and of every process it started (never anything else, though it
        may run in the same folder)."""
        tree = procfs.process_tree(self.proc.pid)
        for pid, info in tree.items():
            self.seen.setdefault(pid, info.started)
        return set(tree)

    def renderers(self):
        """The program's live renderer processes. The zygote forks them, and they keep its
        command line."""
        found = []
        for pid in self.process_tree():
            info = procfs.stat(pid)
            if info and info.state != "Z" and "--type=zygote" in procfs.command_line(info.ppid):
                found.append(pid)
        return found

    def survivors(self):
        """Processes once seen in the tree that still run (pid and start time both match)."""
        self.process_tree()
        return [pid for pid, started in self.seen.items() if procfs.alive(pid, started)]

    def kill(self):
        if self.proc is None:
            return
        for _ in range(50):
            pids = self.survivors()
            if not pids and not self.running():
                break
            for pid in pids:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            if self.running():
                self.proc.kill()
            try:
                self.proc.wait(0.1)
            except subprocess.TimeoutExpired:
                pass

    def stop(self):
        self.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)
