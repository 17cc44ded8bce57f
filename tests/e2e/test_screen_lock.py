"""A locked screen shows nothing of the program. Every X screen locker maps a window over the whole
screen that no window manager manages; the restore tab, which its monitor keeps above every other
window, stays hidden while one is there (so the pointer cannot slide it out over the lock either),
and comes back by itself once the screen is unlocked while the main window is still minimised. Under the desktop named by KELVORA_DESKTOP, with and without its
compositor; xscreensaver runs as an ordinary user, since it will not lock for root."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from demo_client import is_beacon
from desktop_sessions import NO_MINIMISED_STATE, NO_WORK_AREA, WAYLAND_DESKTOPS, desktop_under_test
from kelvora_case import KelvoraTestCase
from processes import run
from waiting import wait_until

DESKTOP = desktop_under_test()
MINIMISES = DESKTOP not in NO_MINIMISED_STATE
MIDDLE = 540 if DESKTOP in NO_WORK_AREA else 520  # half the work area's height
DOCKED = dict(x=1888, y=MIDDLE)
ON_TAB = (1900, MIDDLE + 30)
AWAY = (200, 200)
TICK = 1.5  # the monitor's 500 ms, with room for a slow machine
LOCK_COLOUR = "ff00ff"  # i3lock's, so that a picture of the locked screen can show the tab or not
NOBODY = 65534  # an ordinary user for xscreensaver
LOCKERS = ("i3lock", "xsecurelock", "xscreensaver")
# Where compositing is not a desktop of the matrix of its own (xfwm4-compositor, openbox-picom).
COMPOSITING = ("kwin", "marco")


class Locker:
    """A screen locker running in the session; unlocking ends it, as typing the password would."""

    def __init__(self, x, name):
        self.x, self.name = x, name
        self.env = x.env()
        self.home = None
        self.as_user = []
        if name == "i3lock":
            command = ["i3lock", "-n", "-c", LOCK_COLOUR]
        elif name == "xsecurelock":
            command = ["xsecurelock"]
            self.env["XSECURELOCK_SAVER"] = "saver_blank"
        elif name == "xscreensaver":
            self.home = Path(tempfile.mkdtemp(prefix="kelvora-xscreensaver-"))
            # Blank, with no fading and no display hack: locked at once, whatever the machine's load.
            (self.home / ".xscreensaver").write_text("mode: blank\nlock: True\nfade: False\nunfade: False\n"
                                                     "splash: False\n")
            os.chown(self.home, NOBODY, NOBODY)
            os.chown(self.home / ".xscreensaver", NOBODY, NOBODY)
            self.env.update(HOME=str(self.home), USER="nobody", LOGNAME="nobody")
            self.as_user = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--"]
            command = ["xscreensaver", "-no-splash"]
        self.proc = subprocess.Popen(self.as_user + command, env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        if name == "xscreensaver":
            # A command sent before the daemon answers may wait for ever.
            wait_until(lambda: self.command("-time").returncode == 0, 15, interval=0.2, message="xscreensaver to answer")
            done = self.command("-lock")
            if done.returncode != 0:
                raise AssertionError(f"xscreensaver did not take the lock command: {done.stderr}")
        wait_until(self.covering, 15, interval=0.1, message=f"{name}'s window over the screen")

    def command(self, *args):
        return subprocess.run(self.as_user + ["xscreensaver-command", *args], env=self.env,
                              capture_output=True, text=True, timeout=30)

    def covering(self):
        """The locker's windows over the whole screen that no window manager manages."""
        found = []
        out = self.x.x("xwininfo", "-root", "-children")
        for wid in re.findall(r"^\s+(0x[0-9a-fA-F]+) ", out, re.M):
            info = self.x.x("xwininfo", "-id", wid, check=False)
            if ("Override Redirect State: yes" in info and "Map State: IsViewable" in info
                    and "Class: InputOutput" in info):
                w = int(re.search(r"Width: (\d+)", info).group(1))
                h = int(re.search(r"Height: (\d+)", info).group(1))
                border = int(re.search(r"Border width: (\d+)", info).group(1))
                # xsecurelock leaves a pixel at each edge.
                if w + 2 * border >= self.x.width - 2 and h + 2 * border >= self.x.height - 2:
                    found.append(int(wid, 16))
        return found

    def unlock(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, 9)
                self.proc.wait(5)
        wait_until(lambda: not self.covering(), 10, interval=0.1, message=f"{self.name}'s window gone")
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = None


@unittest.skipIf(DESKTOP in WAYLAND_DESKTOPS, "a Wayland session's lock screen is its compositor's own, "
                 "above every window; X lockers lock nothing there")
class ScreenLockTest(KelvoraTestCase):

    def xdotool(self, *args):
        run(["xdotool", *map(str, args)], env=self.x.env())

    def minimise_main(self, program, main):
        if not MINIMISES:
            self.service.scan()
            self.service.wait_for_request(lambda r: is_beacon(r, "evaluation"))
            self.service.signout()
        else:
            self.xdotool("windowminimize", main)
        program.wait_for_state(lambda s: s.iconic, what="minimised")

    def screen_at_tab(self, shot):
        """The colours of the screen where the docked tab shows, as a compositor has drawn it."""
        self.x.screenshot(shot)
        out = run(["convert", str(shot), "-crop", f"32x64+{DOCKED['x']}+{DOCKED['y']}", "+repage",
                   "-unique-colors", "-depth", "8", "txt:-"])
        return set(re.findall(r"#([0-9A-Fa-f]{6})", out))

    def test_hidden_while_each_locker_covers_the_screen_and_back_once_unlocked(self):
        program, main = self.start_signed_out()
        program.wait_for_tab()
        self.xdotool("mousemove", *AWAY)
        self.minimise_main(program, main)
        program.wait_tab(True, DOCKED, TICK, "shown docked for the minimised main window")
        shot = Path(tempfile.mkdtemp()) / "locked.png"
        self.addCleanup(shutil.rmtree, shot.parent, ignore_errors=True)

        for name in LOCKERS:
            with self.subTest(locker=name):
                locker = Locker(self.x, name)
                self.addCleanup(locker.unlock)
                program.wait_tab(False, timeout=TICK, what=f"hidden under {name}")
                # However many ticks pass, and with the pointer where the tab would slide out.
                self.xdotool("mousemove", *ON_TAB)
                deadline = time.monotonic() + 3 * TICK
                while time.monotonic() < deadline:
                    self.assertFalse(program.tab_shown(), f"the tab shown over {name}'s lock")
                    time.sleep(0.1)
                if name == "i3lock" and self.x.can_screenshot():
                    self.assertEqual(self.screen_at_tab(shot), {LOCK_COLOUR.upper()})
                self.xdotool("mousemove", *AWAY)

                locker.unlock()
                program.wait_tab(True, DOCKED, 2 * TICK, f"shown docked again once {name} unlocked")
                _, state = program.wait_for_state(lambda s: True)
                self.assertTrue(state.iconic, state)


@unittest.skipUnless(DESKTOP in COMPOSITING, f"{DESKTOP} has no compositor to switch on here")
class CompositedScreenLockTest(ScreenLockTest):
    session_options = dict(compositor=True)


if __name__ == "__main__":
    unittest.main()
