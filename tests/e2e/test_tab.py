"""The restore tab and its monitor, on a 1920 x 1080 screen whose work area is 1920 x 1040."""

import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import KelvoraTestCase, run, wait_until

DOCKED = dict(x=1888, y=520)
SLID_OUT = dict(x=1841, y=520)
TICK = 1.5  # the monitor's 500 ms, with room for a slow machine


class TabTest(KelvoraTestCase):

    def setUp(self):
        super().setUp()
        self.program, self.main = self.start_signed_out()
        self.tab = wait_until(self.find_tab, 10, message="the tab window")

    def find_tab(self):
        out = run(["xdotool", "search", "--all", "--pid", str(self.program.proc.pid), "--name", "^Form2$"],
                  env=self.x.env(), check=False)
        ids = [int(line) for line in out.split()]
        return ids[-1] if ids else None

    def xdotool(self, *args):
        run(["xdotool", *args], env=self.x.env())

    def tab_at(self):
        g = self.program.geometry(self.tab)
        return dict(x=g["x"], y=g["y"])

    def wait_tab(self, viewable, at=None, what=""):
        def check():
            if self.program.is_viewable(self.tab) != viewable:
                return None
            return at is None or self.tab_at() == at
        wait_until(check, TICK, message=f"the tab {what} (now at {self.tab_at()})")

    def stacking(self):
        out = self.x.xprop_root("_NET_CLIENT_LIST_STACKING")
        return [int(w, 16) for w in out.split("#", 1)[1].replace(",", " ").split()] if "#" in out else []

    def minimise_main(self):
        self.xdotool("windowminimize", str(self.main))
        self.program.wait_for_state(lambda s: s.iconic, what="minimised")
        self.wait_tab(True, DOCKED, "shown docked")

    def test_hidden_while_in_front_shown_docked_when_minimised(self):
        self.assertFalse(self.program.is_viewable(self.tab))
        wait_until(lambda: self.program.active_window() == self.main, 5, message="main window active")
        self.xdotool("mousemove", "200", "200")
        with self.assertRaises(AssertionError):
            self.wait_tab(True, what="shown")  # a whole tick passes and it stays hidden
        self.minimise_main()
        self.assertEqual(self.program.geometry(self.tab)["width"], 64)
        self.assertEqual(self.program.geometry(self.tab)["height"], 64)
        state = self.program.xprop(self.tab, "_NET_WM_STATE")
        for atom in ("_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"):
            self.assertIn(atom, state)
        opacity = self.program.xprop(self.tab, "_NET_WM_WINDOW_OPACITY")
        self.assertIn(str(0xFFFFFFFF // 255 * 220), opacity)  # 220 of 255, for a compositor to apply
        stack = self.stacking()
        self.assertGreater(stack.index(self.tab), stack.index(self.main))

    def test_pointer_slides_it_out_and_leaving_its_zone_docks_it(self):
        self.minimise_main()
        self.xdotool("mousemove", "1900", "550")
        self.wait_tab(True, SLID_OUT, "slid out under the pointer")
        self.xdotool("mousemove", "1910", "560")  # right of the tab, still in its zone
        self.xdotool("sleep", str(TICK))
        self.assertEqual(self.tab_at(), SLID_OUT)
        self.xdotool("mousemove", "1830", "560")
        self.wait_tab(True, DOCKED, "docked again")

    def test_click_restores_the_main_window_and_the_tab_goes(self):
        self.minimise_main()
        self.xdotool("mousemove", "1900", "550")
        self.wait_tab(True, SLID_OUT, "slid out")
        self.xdotool("click", "1")
        self.program.wait_for_state(lambda s: s.maximized and not s.iconic, what="restored maximised")
        wait_until(lambda: self.program.active_window() == self.main, 5, message="main window active")
        self.wait_tab(False, what="hidden")

    def test_another_application_in_front_shows_it_without_taking_the_keyboard(self):
        other = subprocess.Popen(["xmessage", "-name", "other", "-title", "Other application", "hello"],
                                 env=self.x.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(other.kill)
        other_wid = wait_until(lambda: next((w for w, _, t in self.program.clients()
                                             if t == "Other application"), None), 10,
                               message="the other application's window")
        self.xdotool("windowactivate", "--sync", str(other_wid))
        self.wait_tab(True, DOCKED, "shown")
        self.xdotool("sleep", str(TICK))  # a few more ticks, each showing the tab again
        self.assertEqual(self.program.active_window(), other_wid)
        focus = run(["xdotool", "getwindowfocus"], env=self.x.env()).strip()
        self.assertEqual(int(focus), other_wid)

    def test_changed_work_area_moves_the_docked_tab(self):
        self.minimise_main()
        self.xdotool("mousemove", "100", "100")
        self.x.set_margins(left=60)  # work area 1860 x 1040, starting at x = 60
        self.addCleanup(self.x.set_margins, left=0)
        self.wait_tab(True, dict(x=1828, y=520), "docked in the new work area")

    def test_rounded_corners(self):
        self.minimise_main()
        self.xdotool("mousemove", "100", "100")
        shot = Path(tempfile.mkdtemp()) / "screen.png"
        self.addCleanup(lambda: shot.unlink(missing_ok=True))
        self.x.screenshot(shot)
        # Corner pixel of the tab and one just inside its left edge, as "r,g,b".
        pixel = lambda x, y: run(["convert", str(shot), "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],"
                                  f"%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]", "info:"]).strip()
        corner, edge = pixel(1888, 520), pixel(1888, 552)
        behind = pixel(1880, 520)  # what lies beside the tab, so also behind its cut corner
        self.assertEqual(corner, behind)
        self.assertNotEqual(edge, behind)


if __name__ == "__main__":
    unittest.main()
