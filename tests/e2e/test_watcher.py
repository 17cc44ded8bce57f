"""Signing out minimises the main window: the login-state watcher over real navigations, under the
desktop named by KELVORA_DESKTOP (in a kiosk session, with no window manager, it hides the window)."""

import os
import signal
import time
import unittest

from demo_client import is_beacon, request_path
from kelvora_case import KelvoraTestCase
from waiting import wait_until

LOGIN_PATH = "/uiClassRoom/qrLogin"
SETTLE = 1.0  # a minimise that was going to happen would have happened by then


def wait_for_beacon_after(service, page, since, timeout=20):
    """The load report of `page` recorded after the time `since`."""
    return service.wait_for_request(lambda r: is_beacon(r, page) and r["t"] > since, timeout,
                                    message=f"a new load of the {page} page")


class WatcherTest(KelvoraTestCase):

    def assert_stays_maximised(self, program):
        time.sleep(SETTLE)
        _, state = program.wait_for_state(lambda s: True)
        self.assertTrue(program.restored(state), state)

    def sign_in(self, program):
        self.service.scan()
        wait_for_beacon_after(self.service, "evaluation", self.mark())

    def mark(self):
        requests = self.service.requests()
        return requests[-1]["t"] if requests else 0.0

    def wait_iconic(self, program):
        return program.wait_for_state(lambda s: s.iconic, what="minimised")

    def restore_by_hand(self, program, wid):
        program.restore_by_hand(wid)

    def test_sign_out_minimises_every_time_and_the_login_page_still_loads(self):
        program, _ = self.start_signed_out()
        self.assert_stays_maximised(program)

        for round in range(2):
            with self.subTest(round=round):
                self.sign_in(program)
                self.assert_stays_maximised(program)

                since = self.mark()
                self.service.signout("link")
                wid, _ = self.wait_iconic(program)
                # The navigation went ahead: the login page loaded in the minimised window.
                wait_for_beacon_after(self.service, "qrLogin", since)
                self.restore_by_hand(program, wid)

    def test_login_page_again_before_any_sign_in_changes_nothing(self):
        program, _ = self.start_signed_out()
        for _ in range(3):
            since = self.mark()
            self.service.navigate(LOGIN_PATH + "?again=1")
            wait_for_beacon_after(self.service, "qrLogin", since)
        self.assert_stays_maximised(program)

    def test_sign_out_through_an_http_redirect_minimises(self):
        program, _ = self.start_signed_out()
        self.sign_in(program)
        since = self.mark()
        self.service.signout("redirect")
        self.wait_iconic(program)
        # The window minimises before the redirect's target is requested; the request follows.
        self.service.wait_for_request(lambda r: r["t"] > since and request_path(r) == LOGIN_PATH)
        seen = [request_path(r) for r in self.service.requests() if r["t"] > since]
        self.assertIn("/logout", seen)
        self.assertIn(LOGIN_PATH, seen[seen.index("/logout"):])

    def assert_never_minimised_until(self, program, page, since, timeout=20):
        """Watches the main window until `page` has loaded after `since`, then a while longer."""
        def loaded():
            _, state = program.wait_for_state(lambda s: True)
            self.assertFalse(state.iconic, f"minimised again before the {page} page loaded")
            return any(is_beacon(r, page) and r["t"] > since for r in self.service.requests())
        wait_until(loaded, timeout, interval=0.1, message=f"a new load of the {page} page")
        self.assert_stays_maximised(program)

    def test_own_retries_and_reloads_of_the_login_page_do_not_minimise_again(self):
        program, _ = self.start_signed_out()
        self.sign_in(program)
        # The sign-out's login page and the retry 2 s later fail; the one 4 s after that loads.
        self.service.drop(LOGIN_PATH, times=2)
        since = self.mark()
        self.service.signout("link")
        wid, _ = self.wait_iconic(program)
        self.restore_by_hand(program, wid)
        self.assert_never_minimised_until(program, "qrLogin", since)

        killed_at = time.time()
        for pid in wait_until(program.renderers, 10, message="a renderer"):
            os.kill(pid, signal.SIGKILL)
        self.assert_never_minimised_until(program, "qrLogin", killed_at)

        # The watcher still follows the pages' own navigations.
        self.sign_in(program)
        self.service.signout("link")
        self.wait_iconic(program)

    def test_sign_in_seen_only_inside_a_frame_counts(self):
        program, _ = self.start_signed_out()
        since = self.mark()
        self.service.navigate("/uiClassRoom/frameHost")
        wait_for_beacon_after(self.service, "frame", since)
        self.assert_stays_maximised(program)
        self.service.navigate(LOGIN_PATH)
        self.wait_iconic(program)

    def test_sign_in_seen_only_in_a_pop_up_counts(self):
        program, _ = self.start_signed_out()
        main = program.wait_for_window()
        since = self.mark()
        self.service.popup("/uiClassRoom/evaluation/index", page="qrLogin")
        wait_for_beacon_after(self.service, "evaluation", since)
        # The pop-up is a top-level window of its own; the main window is untouched by it.
        wait_until(lambda: [w for w in program.process_windows() if w != main], 10,
                   message="a pop-up window")
        self.service.navigate(LOGIN_PATH, page="qrLogin")
        self.wait_iconic(program)


if __name__ == "__main__":
    unittest.main()
