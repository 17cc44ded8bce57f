"""Drives Kelvora for real: an X server with a window manager, the demo service, the program.

Everything started here is stopped by its owner's stop()/kill(), and each class is a context
manager, so a test can clean up on failure with addCleanup or a with-block.
"""

import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request
from dataclasses import dataclass
from pathlib import Path

import procfs
from desktop_sessions import (DESKTOPS, PANEL_HEIGHT, DesktopSession, WaitTimeout, run, stop_process,
                              wait_until)

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[1]
DEMO_SERVICE = REPO / "tests" / "demo_service" / "demo_service.py"
DEFAULT_BIN = REPO / "build" / "bin" / "kelvora"
# The program takes its service's address from here when the file exists; the tests map the
# address built in onto the demo service, and a package install begins from what the file says.
SETTINGS_FILE = Path("/etc/kelvora/kelvora.conf")


def top_level_windows(x):
    """Ids of the root window's children (window managers' frames, unmanaged windows), top-most
    first. Override-redirect windows are in no window manager's stacking list; they are here."""
    out = run(["xwininfo", "-root", "-children"], env=x.env())
    return [int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-fA-F]+) ", out, re.M)]


def top_level_of(x, wid):
    """The child of the root that holds window `wid` (its frame, under most window managers)."""
    while True:
        out = run(["xwininfo", "-children", "-id", str(wid)], env=x.env())
        root = int(re.search(r"Root window id: (0x[0-9a-fA-F]+)", out).group(1), 16)
        parent = int(re.search(r"Parent window id: (0x[0-9a-fA-F]+)", out).group(1), 16)
        if parent in (root, 0):
            return wid
        wid = parent


def stacked_above(x, upper, lower):
    """Whether window `upper` lies above window `lower`."""
    order = top_level_windows(x)
    return order.index(top_level_of(x, upper)) < order.index(top_level_of(x, lower))


def window_geometry(x, wid):
    """Position and size on the root window: dict(x, y, width, height)."""
    out = run(["xwininfo", "-id", str(wid)], env=x.env())
    grab = lambda label: int(re.search(label + r":\s*(-?\d+)", out).group(1))
    return dict(x=grab("Absolute upper-left X"), y=grab("Absolute upper-left Y"),
                width=grab("Width"), height=grab("Height"))


# --- X session ------------------------------------------------------------------------------

def desktop_under_test():
    """The desktop the end-to-end tests run under: KELVORA_DESKTOP, one of DESKTOPS; openbox
    unless set."""
    name = os.environ.get("KELVORA_DESKTOP", "openbox")
    if name not in DESKTOPS:
        raise AssertionError(f"KELVORA_DESKTOP={name!r}; known: {', '.join(DESKTOPS)}")
    return name


class XSession(DesktopSession):
    """A desktop session (desktop_sessions.py) for the program: openbox with a 40 px panel at
    the bottom unless told otherwise.

    margins   as the benchmarks give it: {} for no panel, {"bottom": 40} for a panel of 40 px at
              the bottom (one edge at most)
    """

    def __init__(self, width=1920, height=1080, margins=None, desktop="openbox", **options):
        panel, size = "bottom", PANEL_HEIGHT
        if margins is not None:
            edges = [(edge, size) for edge, size in margins.items() if size]
            if len(edges) > 1:
                raise ValueError(f"a panel on one edge at most, not {margins}")
            panel, size = edges[0] if edges else (None, PANEL_HEIGHT)
        super().__init__(desktop, width, height, panel=panel, panel_size=size, **options)

    @property
    def kiosk(self):
        """No window manager: nothing maximises, iconifies or activates windows."""
        return self.desktop == "none"

    @property
    def xvfb(self):
        return self.xserver

    @property
    def openbox(self):
        return self.wm

    def xprop_root(self, prop):
        return self.x("xprop", "-root", prop, check=False)


# --- demo service ---------------------------------------------------------------------------

class DemoService:
    """The demo service as a separate process on 127.0.0.1, with its control calls."""

    def __init__(self, port=0, quiet=False):
        # stderr stays the caller's, so a fault in the service shows in the test's output.
        self.proc = subprocess.Popen([sys.executable, str(DEMO_SERVICE), "--port", str(port),
                                      *(["--quiet"] if quiet else [])],
                                     stdout=subprocess.PIPE, text=True)
        try:
            line = self._first_line(10)
            if not line.startswith("PORT "):
                raise RuntimeError(f"demo service did not start: {line!r}")
            self.port = int(line.split()[1])
        except BaseException:
            self.stop()
            raise
        self.base = f"http://127.0.0.1:{self.port}"

    def _first_line(self, timeout):
        ready = select.select([self.proc.stdout], [], [], timeout)[0]
        return self.proc.stdout.readline().strip() if ready else ""

    def _call(self, method, control, **query):
        url = self.base + control
        if query:
            url += "?" + urllib.parse.urlencode(query)
        request = urllib.request.Request(url, method=method, data=b"" if method == "POST" else None)
        with urllib.request.urlopen(request, timeout=10) as response:
            return json.loads(response.read() or b"null")

    def requests(self):
        return self._call("GET", "/control/requests")

    def secrets(self):
        """The values the signed-in pages stored in the browser: cookies and a storage item."""
        return self._call("GET", "/control/secrets")

    def scan(self):
        self._call("POST", "/control/scan")

    def signout(self, via="link"):
        self._call("POST", "/control/signout", via=via)

    def navigate(self, url, page=None):
        self._call("POST", "/control/navigate", to=url, **({"page": page} if page else {}))

    def popup(self, url, page=None):
        self._call("POST", "/control/popup", to=url, **({"page": page} if page else {}))

    def drop(self, path, times=1):
        """The next `times` requests for `path` get their connection closed unanswered."""
        self._call("POST", "/control/drop", path=path, times=times)

    def reset(self):
        self._call("POST", "/control/reset")

    def wait_for_request(self, predicate, timeout=20, message=None):
        """The first recorded request that satisfies predicate."""
        def find():
            return next((r for r in self.requests() if predicate(r)), None)
        return wait_until(find, timeout, interval=0.1,
                          message=message or "a matching request at the demo service")

    def wait_for_beacon(self, page, timeout=20):
        """The load report of the page called `page` (qrLogin, evaluation, frameHost, frame)."""
        return self.wait_for_request(lambda r: is_beacon(r, page), timeout,
                                     message=f"the {page} page's load beacon")

    def stop(self):
        stop_process(self.proc)
        self.proc.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def request_path(entry):
    return urllib.parse.urlsplit(entry["path"]).path


def request_query(entry):
    return {k: v[-1] for k, v in
            urllib.parse.parse_qs(urllib.parse.urlsplit(entry["path"]).query).items()}


def is_beacon(entry, page):
    return request_path(entry) == "/api/loaded" and request_query(entry).get("page") == page


def header(entry, name):
    """A request header by name, in any letter case, or None."""
    return next((v for k, v in entry["headers"].items() if k.lower() == name.lower()), None)


def files_holding(folders, values):
    """"path: value" for each file below `folders` that holds one of `values`, as Latin-1 or
    UTF-16 text (the two ways Chromium keeps stored text)."""
    found = []
    for folder in folders:
        for path in Path(folder).rglob("*"):
            if path.is_file() and not path.is_symlink():
                data = path.read_bytes()
                found += [f"{path}: {v}" for v in values
                          if v.encode() in data or v.encode("utf-16-le") in data]
    return found


@dataclass(frozen=True)
class WindowState:
    maximized: bool  # both _NET_WM_STATE_MAXIMIZED_VERT and _HORZ
    hidden: bool  # _NET_WM_STATE_HIDDEN
    iconic: bool  # WM_STATE says Iconic
    atoms: frozenset
    wm_state: str


# --- the program ----------------------------------------------------------------------------

def program_path():
    return Path(os.environ.get("KELVORA_BIN", str(DEFAULT_BIN)))


def service_host():
    return os.environ.get("KELVORA_SERVICE_HOST", "classroom.kelvora.test")


class Kelvora:
    """The program, started as a user would from a terminal in `workdir`."""

    def __init__(self, xsession, service, workdir, args=(), home=None, binary=None, extra_env=None):
        if SETTINGS_FILE.exists():
            raise AssertionError(f"{SETTINGS_FILE} exists on this machine, so the program would not "
                                 f"use the address built in; remove it (or the kelvora package) "
                                 f"to run the tests")
        self.extra_env = dict(extra_env or {})
        self.x = xsession
        self.service = service
        self.workdir = Path(workdir)
        self.binary = Path(binary) if binary else program_path()
        self.tmp = Path(tempfile.mkdtemp(prefix="kelvora-run-"))
        self.home = Path(home) if home else self.tmp / "home"
        self.home.mkdir(parents=True, exist_ok=True)
        self.stdout_path = self.tmp / "stdout.txt"
        self.stderr_path = self.tmp / "stderr.txt"
        self.seen = {}  # pid -> start time, of every process of the program seen so far
        try:
            with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
                self.proc = subprocess.Popen(self.command(args), cwd=self.workdir,
                                             env=self.env(), stdin=subprocess.DEVNULL,
                                             stdout=out, stderr=err, start_new_session=True)
        except BaseException:
            shutil.rmtree(self.tmp, ignore_errors=True)
            raise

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

    # --- windows ---

    def clients(self):
        """(window id, pid, title) of every window the window manager manages; without one, of
        every top-level window that one would manage."""
        if self.x.kiosk:
            return self._top_level_clients()
        # The manager's client list, not `xdotool search --name`: that xdotool reads only
        # WM_NAME, which Qt leaves empty, and finds Qt's unmapped leader window instead.
        env = dict(self.x.env(), LC_ALL="C.UTF-8")
        out = run(["wmctrl", "-l", "-p"], env=env, check=False)
        found = []
        for line in out.splitlines():
            fields = line.split(None, 4)
            if len(fields) >= 3:
                title = fields[4] if len(fields) == 5 else ""
                found.append((int(fields[0], 16), int(fields[2]), title))
        return found

    def _top_level_clients(self):
        out = run(["xwininfo", "-root", "-children"], env=self.x.env())
        found = []
        # Clients have a class; Qt's leader and selection windows have none.
        for wid, name in re.findall(r'^\s+(0x[0-9a-fA-F]+) (?:"(.*)"|\(has no name\)): \("', out, re.M):
            if "Override Redirect State: yes" in run(["xwininfo", "-id", wid], env=self.x.env()):
                continue  # the restore tab: no window manager would manage it either
            props = self.xprop(int(wid, 16), "_NET_WM_PID", "_NET_WM_NAME")
            pid = re.search(r"_NET_WM_PID\(CARDINAL\) = (\d+)", props)
            title = re.search(r'_NET_WM_NAME\(UTF8_STRING\) = "(.*)"', props)
            found.append((int(wid, 16), int(pid.group(1)) if pid else 0,
                          title.group(1) if title else name))
        return found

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

    def xprop(self, wid, *props):
        return run(["xprop", "-id", str(wid), *props], env=self.x.env(), check=False)

    def icon_size(self, wid):
        """(width, height) of the first icon in a window's _NET_WM_ICON, or None without one."""
        out = run(["xprop", "-id", str(wid), "-notype", "-len", "16", "-f", "_NET_WM_ICON", "32c",
                   "_NET_WM_ICON"], env=self.x.env(), check=False)
        numbers = re.findall(r"\d+", out.partition("=")[2])
        return (int(numbers[0]), int(numbers[1])) if len(numbers) >= 2 else None

    def is_dialog(self, wid):
        return "_NET_WM_WINDOW_TYPE_DIALOG" in self.xprop(wid, "_NET_WM_WINDOW_TYPE")

    def window_state(self, wid):
        if self.x.kiosk:
            # No window manager: "maximised" is filling the monitor, "minimised" is unmapped.
            viewable = self.is_viewable(wid)
            g = self.geometry(wid) if viewable else {}
            fills = viewable and [g["x"], g["y"], g["width"], g["height"]] == self.x.primary_monitor()
            return WindowState(maximized=fills, hidden=not viewable, iconic=not viewable,
                               atoms=frozenset(), wm_state=None)
        out = self.xprop(wid, "_NET_WM_STATE", "WM_STATE")
        atoms = set(re.findall(r"_NET_WM_STATE_\w+", out))
        match = re.search(r"window state:\s*(\w+)", out)
        wm_state = match.group(1) if match else None
        return WindowState(
            maximized={"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= atoms,
            hidden="_NET_WM_STATE_HIDDEN" in atoms,
            iconic=wm_state == "Iconic",
            atoms=frozenset(atoms),
            wm_state=wm_state)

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

    def geometry(self, wid):
        """Position and size on the root window: dict(x, y, width, height)."""
        return window_geometry(self.x, wid)

    def is_viewable(self, wid):
        out = run(["xwininfo", "-id", str(wid)], env=self.x.env(), check=False)
        return "Map State: IsViewable" in out

    def active_window(self):
        """The window the user works with: the window manager's active window, or without one
        the window holding the keyboard focus."""
        command = "getwindowfocus" if self.x.kiosk else "getactivewindow"
        out = run(["xdotool", command], env=self.x.env(), check=False).strip()
        return int(out) if out.isdigit() else None

    def activate(self, wid):
        """Brings a window to the front with the keyboard focus, as a click on it would."""
        command = "windowfocus" if self.x.kiosk else "windowactivate"
        run(["xdotool", command, "--sync", str(wid)], env=self.x.env(), check=False)
        wait_until(lambda: self.active_window() == wid, 5, message=f"window {wid} active")

    def close(self, wid=None):
        """Asks the window manager to close the main window, as its close button does."""
        wid = wid or self.wait_for_window(timeout=5)
        run(["wmctrl", "-i", "-c", hex(wid)], env=self.x.env())

    def press_return(self, wid):
        """Types Return into a window, as a user answering a message box does."""
        run(["xdotool", "windowactivate", str(wid)], env=self.x.env(), check=False)
        try:
            wait_until(lambda: self.active_window() == wid, 2)
        except WaitTimeout:
            return  # the next attempt activates it again
        run(["xdotool", "key", "Return"], env=self.x.env(), check=False)

    def answer_boxes_until_exit(self, timeout=20):
        """Presses Return in every window of the program other than a main window until it ends (or
        `timeout` passes), as a user answering its message boxes does. Gives the boxes answered and
        the main windows seen meanwhile."""
        boxes, mains = set(), set()
        deadline = time.monotonic() + timeout
        while self.running() and time.monotonic() < deadline:
            mains.update(self.main_windows())
            for wid in set(self.process_windows()) - set(self.main_windows()):
                boxes.add(wid)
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
        bar button), or, without one, with the restore tab."""
        if self.x.kiosk:
            self.wait_tab(True, timeout=5)
            self.click_tab()
        else:
            run(["wmctrl", "-i", "-a", hex(wid)], env=self.x.env())
        return self.wait_for_state(lambda s: s.maximized and not s.iconic, timeout,
                                   what="restored maximised")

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

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


# --- unittest base --------------------------------------------------------------------------

class KelvoraTestCase(unittest.TestCase):
    """One desktop session and one demo service per test class; each test starts its own program.
    The desktop is desktop_under_test(), unless the class names one in `desktop`; the session's
    other settings (screen size, dpi) come from `session_options`."""

    desktop = None
    session_options = {}

    @classmethod
    def setUpClass(cls):
        binary = program_path()
        if not os.access(binary, os.X_OK):
            raise AssertionError(f"no program at {binary}: build it, or set KELVORA_BIN")
        cls.x = XSession(desktop=cls.desktop or desktop_under_test(), **cls.session_options)
        cls.addClassCleanup(cls.x.stop)
        cls.service = DemoService()
        cls.addClassCleanup(cls.service.stop)

    def setUp(self):
        self.service.reset()
        if not self.x.kiosk and (self.x.panel_edge, self.x.panel_size) != ("bottom", PANEL_HEIGHT):
            self.x.set_panel("bottom")  # an earlier test moved the work area

    def tempdir(self, prefix="kelvora-test-"):
        path = Path(tempfile.mkdtemp(prefix=prefix))
        self.addCleanup(shutil.rmtree, path, ignore_errors=True)
        return path

    def start(self, workdir=None, args=(), **kwargs):
        program = Kelvora(self.x, self.service, workdir or self.tempdir(), args, **kwargs)
        self.addCleanup(program.stop)
        return program

    def start_signed_out(self, workdir=None, **kwargs):
        """Starts the program and waits for its login page and, after that, its main window."""
        program = self.start(workdir, **kwargs)
        program.wait_for_beacon("qrLogin")
        return program, program.wait_for_window(timeout=10)
