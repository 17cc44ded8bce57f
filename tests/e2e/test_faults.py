"""Every event handler of both windows, made to throw: no dialog, and the program keeps working.

Runs the test twin of the program (kelvora_faults), whose handlers throw while a file named after
them exists in faults/ below the working folder, and which reports each fault on standard error.
"""

import os
import unittest
from pathlib import Path

from demo_client import is_beacon
from kelvora_case import KelvoraTestCase
from processes import run
from program import program_path
from waiting import wait_until

DOCKED = dict(x=1888, y=520)
ON_TAB = (1900, 550)  # inside the docked tab, and inside the slid-out tab too
AWAY = (200, 200)
TICK = 1.5  # the tab monitor's 500 ms, with room for a slow machine
HANDLERS = ["MainWindow.onShown", "MainWindow.mayClose", "MainWindow.retryBrowserCreation",
            "MainWindow.onNavigation", "RestoreTab.roundAndDock", "RestoreTab.onClick",
            "RestoreTab.onPointerEnter", "RestoreTab.onPointerMove", "RestoreTab.onPointerLeave",
            "RestoreTab.onMonitorTick"]


def faults_binary():
    """The test twin, built beside the program."""
    return Path(os.environ.get("KELVORA_FAULTS_BIN", str(program_path().with_name("kelvora_faults"))))


class FaultTest(KelvoraTestCase):

    # --- the program with a fault ---

    def start_with_fault(self, *names, binary=None):
        self.service.reset()
        workdir = self.tempdir()
        (workdir / "faults").mkdir()
        for name in names:
            (workdir / "faults" / name).touch()
        self.program = self.start(workdir, binary=binary or faults_binary())
        self.xdotool("mousemove", *map(str, AWAY))
        return self.program

    def clear_faults(self):
        for fault in (self.program.workdir / "faults").iterdir():
            fault.unlink()

    def wait_thrown(self, handler, times=1):
        line = f"injected fault {handler}\n"
        wait_until(lambda: self.program.stderr().count(line) >= times, 10,
                   message=f"{handler} to throw {times} time(s)")

    def assert_no_dialog(self):
        """Still running, and no window of its own but the main window and the tab."""
        self.assertTrue(self.program.running(), self.program.output_tail())
        unexpected = [(hex(wid), title) for wid, pid, title in self.program.clients()
                      if pid in self.program.process_tree()
                      and not (title in ("Kelvora", "Form2") and not self.program.is_dialog(wid))]
        self.assertEqual(unexpected, [])

    # --- what a user does ---

    def xdotool(self, *args):
        run(["xdotool", *args], env=self.x.env())

    def main(self):
        return self.program.wait_for_state(lambda s: True)[0]

    def wait_tab_docked(self):
        self.program.wait_tab(True, DOCKED, TICK, "shown docked")

    def wait_login_page(self, since=0.0):
        wait_until(lambda: any(is_beacon(r, "qrLogin") and r["t"] > since for r in self.service.requests()),
                   30, interval=0.1, message="the login page")

    def minimise(self):
        self.xdotool("windowminimize", str(self.main()))
        self.program.wait_for_state(lambda s: s.iconic, what="minimised")

    def click_tab(self):
        self.xdotool("mousemove", *map(str, ON_TAB))
        self.xdotool("sleep", "0.3", "click", "1")

    def tab_restores(self):
        """From a minimised main window: the tab appears docked and a click on it brings the window back."""
        self.xdotool("mousemove", *map(str, AWAY))
        self.wait_tab_docked()
        self.click_tab()
        self.program.wait_for_state(lambda s: s.maximized and not s.iconic, what="restored maximised")
        self.xdotool("mousemove", *map(str, AWAY))

    def mark(self):
        requests = self.service.requests()
        return requests[-1]["t"] if requests else 0.0

    def sign_in_and_out(self):
        since = self.mark()
        self.service.scan()
        self.service.wait_for_request(lambda r: is_beacon(r, "evaluation") and r["t"] > since)
        since = self.mark()
        self.service.signout()
        self.wait_login_page(since)

    def sign_out_minimises(self):
        """The watcher still follows navigations: signing in and out minimises the main window."""
        self.sign_in_and_out()
        self.program.wait_for_state(lambda s: s.iconic, what="minimised by the sign-out")

    def works(self):
        self.sign_out_minimises()
        self.tab_restores()
        self.assert_no_dialog()

    # --- one program per handler ---

    def test_main_window_shown(self):
        # The handler that creates the browser fails, so there is no page; the windows still work.
        self.start_with_fault("MainWindow.onShown")
        self.program.wait_for_window()
        self.wait_thrown("MainWindow.onShown")
        self.assert_no_dialog()
        self.minimise()
        self.tab_restores()
        self.assert_no_dialog()

    def test_main_window_retry_timer(self):
        # The browser is refused, as while the runtime starts, so the retry timer runs, and throws.
        self.start_with_fault("CreateBrowser", "MainWindow.retryBrowserCreation")
        self.wait_thrown("MainWindow.retryBrowserCreation", times=2)
        self.assert_no_dialog()
        self.clear_faults()
        self.wait_login_page()  # the next tick retried, and the browser came
        self.works()

    def test_browser_asked_for_until_accepted_then_never_again(self):
        # Refused, as while the runtime starts: asked for again and again; once accepted, no more.
        self.start_with_fault("CreateBrowser")
        self.wait_thrown("CreateBrowser", times=3)
        self.clear_faults()
        self.wait_login_page()
        (self.program.workdir / "faults" / "CreateBrowser").touch()
        refusals = self.program.stderr().count("injected fault CreateBrowser\n")
        self.xdotool("sleep", "2.5")  # more than two retry intervals
        self.assertEqual(self.program.stderr().count("injected fault CreateBrowser\n"), refusals)
        self.clear_faults()
        self.works()

    def test_main_window_close_query(self):
        self.start_with_fault("MainWindow.mayClose")
        self.wait_login_page()
        self.program.close(self.main())
        self.wait_thrown("MainWindow.mayClose")
        self.assert_no_dialog()
        # A close query that failed has not agreed: the window stays open and the program runs on.
        self.xdotool("sleep", str(TICK))
        self.assertTrue(self.program.running())
        self.program.wait_for_state(lambda s: s.maximized and not s.iconic, what="still open")
        self.clear_faults()
        self.program.close(self.main())
        self.assertEqual(self.program.wait_exit(10), 0, self.program.output_tail())

    def test_navigation_handler(self):
        self.start_with_fault("MainWindow.onNavigation")
        self.wait_login_page()  # the navigation itself went ahead
        self.wait_thrown("MainWindow.onNavigation")
        self.sign_in_and_out()
        self.assert_no_dialog()
        self.minimise()
        self.wait_tab_docked()  # the tab's timer still runs
        self.clear_faults()
        self.tab_restores()
        self.sign_out_minimises()  # the next navigation is watched again
        self.assert_no_dialog()

    def test_tab_created(self):
        self.start_with_fault("RestoreTab.roundAndDock")
        self.wait_login_page()
        self.wait_thrown("RestoreTab.roundAndDock")
        self.assert_no_dialog()
        self.works()

    def test_tab_click(self):
        self.start_with_fault("RestoreTab.onClick")
        self.wait_login_page()
        self.minimise()
        self.wait_tab_docked()
        self.click_tab()
        self.wait_thrown("RestoreTab.onClick")
        self.assert_no_dialog()
        self.clear_faults()
        self.tab_restores()  # the next click restores
        self.sign_out_minimises()
        self.assert_no_dialog()

    def test_tab_pointer(self):
        for handler in ("RestoreTab.onPointerEnter", "RestoreTab.onPointerMove", "RestoreTab.onPointerLeave"):
            with self.subTest(handler=handler):
                self.start_with_fault(handler)
                self.wait_login_page()
                self.minimise()
                self.wait_tab_docked()
                for x, y in (ON_TAB, (ON_TAB[0] + 5, ON_TAB[1] + 5), AWAY):
                    self.xdotool("mousemove", str(x), str(y), "sleep", "0.2")
                self.wait_thrown(handler)
                self.assert_no_dialog()
                self.clear_faults()
                self.tab_restores()
                self.sign_out_minimises()
                self.assert_no_dialog()
                self.program.stop()

    def test_tab_timer(self):
        self.start_with_fault("RestoreTab.onMonitorTick")
        self.wait_login_page()
        self.minimise()
        self.wait_thrown("RestoreTab.onMonitorTick", times=3)
        self.assert_no_dialog()
        # The main window still works: back by hand, then minimised by a sign-out.
        run(["wmctrl", "-i", "-a", hex(self.main())], env=self.x.env())
        self.program.wait_for_state(lambda s: s.maximized and not s.iconic, what="restored by hand")
        self.sign_out_minimises()
        self.clear_faults()
        self.tab_restores()  # the next tick shows the tab
        self.assert_no_dialog()

    def test_the_program_itself_has_no_faults(self):
        self.start_with_fault(*HANDLERS, "CreateBrowser", binary=program_path())
        self.wait_login_page()
        self.works()
        self.assertNotIn("injected fault", self.program.stderr())


if __name__ == "__main__":
    unittest.main()
