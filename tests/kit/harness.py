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

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[1]
DEMO_SERVICE = REPO / "tests" / "demo_service" / "demo_service.py"
DEFAULT_BIN = REPO / "build" / "bin" / "kelvora"


class WaitTimeout(AssertionError):
    pass


def wait_until(fn, timeout, interval=0.05, message=None):
    """Calls fn until it returns something truthy; returns that value or raises WaitTimeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = fn()
        if value:
            return value
        if time.monotonic() >= deadline:
            what = message or getattr(fn, "__name__", "condition")
            raise WaitTimeout(f"timed out after {timeout:g} s waiting for: {what} "
                              f"(last value: {value!r})")
        time.sleep(interval)


def run(args, env=None, check=True, timeout=10):
    """Runs a small X tool and returns its stdout."""
    done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)
    if check and done.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, args))} failed ({done.returncode}): "
                           f"{done.stderr.strip()}")
    return done.stdout


def stop_process(proc, timeout=5):
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout)


# --- X session ------------------------------------------------------------------------------

RC_XML = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <margins><top>{top}</top><bottom>{bottom}</bottom><left>{left}</left><right>{right}</right></margins>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
"""


class XSession:
    """Xvfb on a free display with openbox, whose margins shape the work area clients see."""

    def __init__(self, width=1920, height=1080, margins=None):
        self.width, self.height = width, height
        self.margins = dict(top=0, bottom=0, left=0, right=0)
        self.margins.update(dict(bottom=40) if margins is None else margins)
        self.tmp = Path(tempfile.mkdtemp(prefix="kelvora-x-"))
        self.xvfb = self.openbox = None
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    def _start(self):
        read_end, write_end = os.pipe()
        try:
            with open(self.tmp / "xvfb.log", "wb") as log:
                self.xvfb = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                     f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-noreset"],
                    pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=log)
            os.close(write_end)
            write_end = None
            self.display = ":" + self._read_display(read_end)
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

        self._write_rc()
        with open(self.tmp / "openbox.log", "wb") as log:
            self.openbox = subprocess.Popen(
                ["openbox", "--config-file", str(self.tmp / "rc.xml")], env=self.env(),
                stdout=subprocess.DEVNULL, stderr=log)

        def wm_running():
            if self.openbox.poll() is not None:
                raise RuntimeError(f"openbox exited: {self._log('openbox.log')}")
            return "window id #" in self.xprop_root("_NET_SUPPORTING_WM_CHECK")

        wait_until(wm_running, 10, message="openbox to manage the display")
        self._wait_for_work_area()

    def _read_display(self, fd, timeout=10):
        data = b""
        deadline = time.monotonic() + timeout
        while not data.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise RuntimeError(f"Xvfb gave no display number: {self._log('xvfb.log')}")
            chunk = os.read(fd, 64)
            if not chunk:
                raise RuntimeError(f"Xvfb exited: {self._log('xvfb.log')}")
            data += chunk
        return data.decode().strip()

    def _log(self, name):
        try:
            return (self.tmp / name).read_text(errors="replace").strip()[-2000:]
        except OSError:
            return ""

    def _write_rc(self):
        (self.tmp / "rc.xml").write_text(RC_XML.format(**self.margins))

    def expected_work_area(self):
        m = self.margins
        return [m["left"], m["top"], self.width - m["left"] - m["right"],
                self.height - m["top"] - m["bottom"]]

    def announced_work_area(self):
        """[x, y, width, height] of the work area, as the window manager announces it."""
        numbers = re.findall(r"\d+", self.xprop_root("_NET_WORKAREA").partition("=")[2])
        return [int(n) for n in numbers[:4]]

    def _wait_for_work_area(self):
        wait_until(lambda: self.announced_work_area() == self.expected_work_area(), 10,
                   message=f"_NET_WORKAREA to become {self.expected_work_area()}")

    def xprop_root(self, prop):
        return run(["xprop", "-root", prop], env=self.env(), check=False)

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        return env

    def set_margins(self, **margins):
        self.margins.update(margins)
        self._write_rc()
        run(["openbox", "--reconfigure"], env=self.env())
        self._wait_for_work_area()

    def screenshot(self, path):
        path = Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        run(["import", "-window", "root", str(path)], env=self.env(), timeout=30)
        return path

    def stop(self):
        stop_process(self.openbox)
        stop_process(self.xvfb)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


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
        """(window id, pid, title) of every window the window manager manages."""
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
                              f"(last: {last[0] if last else 'no window'})") from None

    def geometry(self, wid):
        """Position and size on the root window: dict(x, y, width, height)."""
        out = run(["xwininfo", "-id", str(wid)], env=self.x.env())
        grab = lambda label: int(re.search(label + r":\s*(-?\d+)", out).group(1))
        return dict(x=grab("Absolute upper-left X"), y=grab("Absolute upper-left Y"),
                    width=grab("Width"), height=grab("Height"))

    def is_viewable(self, wid):
        out = run(["xwininfo", "-id", str(wid)], env=self.x.env(), check=False)
        return "Map State: IsViewable" in out

    def active_window(self):
        out = run(["xdotool", "getactivewindow"], env=self.x.env(), check=False).strip()
        return int(out) if out.isdigit() else None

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
    """One X session and one demo service per test class; each test starts its own program."""

    @classmethod
    def setUpClass(cls):
        binary = program_path()
        if not os.access(binary, os.X_OK):
            raise AssertionError(f"no program at {binary}: build it, or set KELVORA_BIN")
        cls.x = XSession()
        cls.addClassCleanup(cls.x.stop)
        cls.initial_margins = dict(cls.x.margins)
        cls.service = DemoService()
        cls.addClassCleanup(cls.service.stop)

    def setUp(self):
        self.service.reset()
        if self.x.margins != self.initial_margins:  # an earlier test moved the work area
            self.x.set_margins(**self.initial_margins)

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
