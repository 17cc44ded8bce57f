"""The restore tab and its monitor, under the desktop named by KELVORA_DESKTOP (openbox unless set):
a 1920 x 1080 screen with a 40 px panel at the bottom, so the work area is 1920 x 1040; in a kiosk
session (no window manager) the work area is the whole screen."""

import subprocess
import tempfile
import unittest
from pathlib import Path

from demo_client import is_beacon, request_query
from desktop_sessions import desktop_under_test
from kelvora_case import KelvoraTestCase
from processes import run
from waiting import wait_until
from x_windows import stacked_above, top_level_windows

DESKTOP = desktop_under_test()
KIOSK = DESKTOP == "none"
MIDDLE = 540 if KIOSK else 520  # half the work area's height
DOCKED = dict(x=1888, y=MIDDLE)
SLID_OUT = dict(x=1841, y=MIDDLE)
AWAY = (200, 200)
TICK = 1.5  # the monitor's 500 ms, with room for a slow machine
DESKTOP_SETTLES = 5  # for a tick after the desktop has followed a change of monitors or panel
# mutter composites the screen itself; its background differs by one here and there.
COLOUR_TOLERANCE = 3


class TabTestCase(KelvoraTestCase):

    def xdotool(self, *args):
        run(["xdotool", *map(str, args)], env=self.x.env())

    def start_program(self):
        self.program, self.main = self.start_signed_out()
        self.tab = self.program.wait_for_tab()
        self.xdotool("mousemove", *AWAY)

    def wait_tab(self, shown, at=None, what=None):
        self.program.wait_tab(shown, at, TICK, what)

    def sign_in_and_out(self):
        since = self.service.requests()[-1]["t"]
        self.service.scan()
        self.service.wait_for_request(lambda r: r["t"] > since and is_beacon(r, "evaluation"))
        self.service.signout()

    def minimise_main(self):
        """As a user would: with the window manager, or, in a kiosk, by signing out."""
        if KIOSK:
            self.sign_in_and_out()
        else:
            self.xdotool("windowminimize", self.main)
        self.program.wait_for_state(lambda s: s.iconic, what="minimised")

    def assert_restored(self):
        self.main, _ = self.program.wait_for_state(lambda s: s.maximized and not s.iconic,
                                                   what="restored maximised")
        wait_until(lambda: self.program.active_window() == self.main, 5,
                   message="the main window active")

    def other_application(self, above=False):
        """Another application's window, maximised over the tab's place and active."""
        other = subprocess.Popen(["xmessage", "-name", "other", "-title", "Other application",
                                  *(["-geometry", "1920x1080+0+0"] if KIOSK else []), "hello"],
                                 env=self.x.env(), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (other.kill(), other.wait()))
        wid = wait_until(lambda: next((w for w, _, t in self.program.clients()
                                       if t == "Other application"), None), 10,
                         message="the other application's window")
        if not KIOSK:
            states = "add,maximized_vert,maximized_horz"
            run(["wmctrl", "-i", "-r", hex(wid), "-b", states], env=self.x.env())
            if above:
                run(["wmctrl", "-i", "-r", hex(wid), "-b", "add,above"], env=self.x.env())
        self.program.activate(wid)
        return wid


class TabTest(TabTestCase):

    def setUp(self):
        super().setUp()
        self.start_program()

    def test_hidden_while_in_front_shown_docked_when_minimised(self):
        self.assertFalse(self.program.tab_shown())
        wait_until(lambda: self.program.active_window() == self.main, 5, message="main window active")
        with self.assertRaises(AssertionError):
            self.wait_tab(True)  # a whole tick passes and it stays hidden
        self.minimise_main()
        self.wait_tab(True, DOCKED, "shown docked")
        g = self.program.geometry(self.tab)
        self.assertEqual((g["width"], g["height"]), (64, 64))
        opacity = self.program.xprop(self.tab, "_NET_WM_WINDOW_OPACITY")
        self.assertIn(str(0xFFFFFFFF // 255 * 220), opacity)  # 220 of 255, for a compositor to apply
        # No task bar or pager entry: the window manager does not list it among its clients.
        self.assertNotIn(self.tab, [wid for wid, _, _ in self.program.clients()])
        self.assertIn(self.tab, top_level_windows(self.x))
        self.assertTrue(stacked_above(self.x, self.tab, self.main))

    def test_changes_between_two_ticks_are_seen_at_the_next(self):
        self.minimise_main()
        self.wait_tab(True, what="shown for the minimised main window")
        if KIOSK:
            self.program.click_tab()
        else:
            self.xdotool("windowactivate", "--sync", self.main)  # as its task bar button does
        self.assert_restored()
        self.wait_tab(False, what="hidden for the main window in front")
        other = self.other_application()
        self.wait_tab(True, DOCKED, "shown for another application in front")
        self.xdotool("sleep", TICK)  # more ticks, each showing the tab again
        # It never took the keyboard from the application in use.
        self.assertEqual(self.program.active_window(), other)
        self.assertEqual(int(run(["xdotool", "getwindowfocus"], env=self.x.env())), other)
        self.program.activate(self.main)
        self.wait_tab(False, what="hidden for the main window active again")

    def test_on_top_of_maximised_and_always_on_top_applications(self):
        other = self.other_application(above=not KIOSK)
        self.wait_tab(True, DOCKED, "shown")
        # Above the other window once a tick has raised it again, and the pointer reaches it.
        wait_until(lambda: stacked_above(self.x, self.tab, other), TICK, message="the tab above it")
        self.xdotool("mousemove", 1900, 550)
        self.wait_tab(True, SLID_OUT, "slid out under the pointer")

    def test_pointer_slides_it_out_and_leaving_its_zone_docks_it(self):
        self.minimise_main()
        self.wait_tab(True, DOCKED, "shown docked")
        self.xdotool("mousemove", 1900, MIDDLE + 30)
        self.wait_tab(True, SLID_OUT, "slid out under the pointer")
        self.xdotool("mousemove", 1910, MIDDLE + 40)  # right of the tab, still in its zone
        self.xdotool("sleep", TICK)
        self.assertEqual(self.program.tab_at(), SLID_OUT)
        self.xdotool("mousemove", 1830, MIDDLE + 40)
        self.wait_tab(True, DOCKED, "docked again")

    def test_click_restores_the_main_window_every_time(self):
        for cycle in range(1, 4):
            with self.subTest(cycle=cycle):
                self.minimise_main()
                self.wait_tab(True, DOCKED, "shown docked")
                self.xdotool("mousemove", 1900, MIDDLE + 30)
                self.wait_tab(True, SLID_OUT, "slid out")
                self.xdotool("click", 1)
                self.assert_restored()
                self.xdotool("mousemove", *AWAY)
                self.wait_tab(False, what="hidden")

    def test_click_while_maximised_and_merely_covered_gives_no_command(self):
        other = self.other_application()
        self.wait_tab(True, DOCKED, "shown")
        self.program.click_tab()
        self.xdotool("sleep", TICK)
        self.assertEqual(self.program.active_window(), other)
        _, state = self.program.wait_for_state(lambda s: True)
        self.assertTrue(state.maximized and not state.iconic, state)
        self.assertTrue(self.program.tab_shown())

    @unittest.skipIf(KIOSK, "no window manager to turn a panel into a work area")
    def test_changed_work_area_moves_the_docked_tab(self):
        self.minimise_main()
        self.wait_tab(True, DOCKED, "shown docked")
        self.x.set_panel("left", 60)  # work area 1860 x 1080, starting at x = 60
        self.wait_tab(True, dict(x=1828, y=540), "docked in the new work area")

    @unittest.skipIf(KIOSK, "no virtual desktops without a window manager")
    def test_shown_on_another_virtual_desktop_and_brings_the_main_window_there(self):
        self.x.set_desktop_count(2)
        self.addCleanup(self.x.set_desktop_count, 1)
        self.addCleanup(self.x.switch_desktop, 0)
        for desktop, minimised in ((1, False), (0, True)):
            with self.subTest(desktop=desktop, minimised=minimised):
                if minimised:
                    self.minimise_main()
                self.x.switch_desktop(desktop)
                self.wait_tab(True, DOCKED, f"shown on desktop {desktop}")
                self.program.click_tab()
                self.assert_restored()
                self.assertEqual(self.program.xprop(self.main, "_NET_WM_DESKTOP").split("=")[-1].strip(),
                                 str(desktop))
                self.assertEqual(self.x.current_desktop(), desktop)
                self.wait_tab(False, what="hidden")

    @unittest.skipIf(DESKTOP == "mutter-wayland", "Xwayland's screen cannot be read back")
    def test_rounded_corners(self):
        self.minimise_main()
        self.wait_tab(True, DOCKED, "shown docked")
        shot = Path(tempfile.mkdtemp()) / "screen.png"
        self.addCleanup(lambda: shot.unlink(missing_ok=True))
        top = DOCKED["y"]

        def pixel(x, y):
            fx = ",".join(f"%[fx:int(255*p{{{x},{y}}}.{c})]" for c in "rgb")
            return [int(v) for v in run(["convert", str(shot), "-format", fx, "info:"]).split(",")]

        def alike(a, b):
            return max(abs(p - q) for p, q in zip(a, b)) <= COLOUR_TOLERANCE

        def drawn():
            """The pixels at the tab's cut corner, at its left edge and beside it, once a
            compositor has drawn the tab at all."""
            self.x.screenshot(shot)
            corner, edge = pixel(1888, top), pixel(1888, top + 32)
            behind = pixel(1880, top)  # what lies beside the tab, so also behind its cut corner
            return None if alike(edge, behind) else (corner, behind)
        # A compositor's picture of the screen lags behind; mutter's, drawn by the CPU, far behind
        # on a busy machine.
        corner, behind = wait_until(drawn, 30, interval=0.5, message="the tab on the screen")
        self.assertTrue(alike(corner, behind), f"corner {corner}, beside it {behind}")


class MonitorTest(TabTestCase):
    """A projector left of the primary monitor, on a 3200 x 1080 screen."""

    session_options = dict(width=3200)
    # The primary monitor first: it takes the X server's one output, which mutter makes primary.
    PROJECTOR_LEFT = (("P", 1920, 1080, 1280, 0, True), ("L", 1280, 1080, 0, 0))
    PROJECTOR_RIGHT = (("P", 1920, 1080, 0, 0, True), ("R", 1280, 1080, 1920, 0))

    def set_monitors(self, layout):
        self.x.set_monitors(*layout)
        self.x.wait_for_work_area()

    def test_positions_and_cursor_zone_follow_the_primary_monitor(self):
        docked, slid_out = dict(x=3168, y=MIDDLE), dict(x=3121, y=MIDDLE)
        self.set_monitors(self.PROJECTOR_LEFT)
        self.start_program()
        self.minimise_main()
        self.wait_tab(True, docked, "docked on the primary monitor")
        self.xdotool("mousemove", 3180, MIDDLE + 30)
        self.wait_tab(True, slid_out, "slid out under the pointer")
        self.xdotool("mousemove", 3111, MIDDLE + 74)  # the cursor zone's corner
        self.xdotool("sleep", TICK)
        self.assertEqual(self.program.tab_at(), slid_out)
        self.xdotool("mousemove", 3110, MIDDLE + 40)
        self.wait_tab(True, docked, "docked again")

        # Monitors changed while the program runs are followed at the next tick once the desktop
        # has taken them in: the window manager and the panel react first, and the panel's strut
        # goes and comes back.
        self.xdotool("mousemove", *AWAY)
        self.set_monitors(self.PROJECTOR_RIGHT)
        self.program.wait_tab(True, DOCKED, DESKTOP_SETTLES, "docked on the primary monitor at 0,0")
        self.set_monitors(self.PROJECTOR_LEFT)
        self.program.wait_tab(True, docked, DESKTOP_SETTLES, "docked on it at 1280,0 again")


@unittest.skipUnless(DESKTOP == "openbox", "one desktop is enough")
class ScaledPanelTest(TabTestCase):
    """A classroom panel of 3840 x 2160 at 192 dpi: Qt scales the program by 2."""

    session_options = dict(width=3840, height=2160, dpi=192)

    def test_page_and_tab_scaled_by_two(self):
        self.start_program()
        self.assertEqual(request_query(self.service.wait_for_beacon("qrLogin")).get("dpr"), "2")
        self.minimise_main()
        # The work area is 3840 x 2120 real pixels, 1920 x 1060 to the program.
        self.wait_tab(True, dict(x=3776, y=1060), "docked")
        g = self.program.geometry(self.tab)
        self.assertEqual((g["width"], g["height"]), (128, 128))
        self.xdotool("mousemove", 3800, 1100)
        self.wait_tab(True, dict(x=3682, y=1060), "slid out under the pointer")


if __name__ == "__main__":
    unittest.main()
