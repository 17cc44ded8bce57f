"""Nothing of a teacher's session stays on a shared computer once the program has ended, however
it ends in order: the main window closed, or the signal a desktop session or a terminal sends."""

import signal
import unittest

from demo_client import header
from kelvora_case import KelvoraTestCase
from program import files_holding
from waiting import wait_until

ENDINGS = {
    "closed": lambda program: program.close(program.wait_for_window(timeout=5)),
    "SIGTERM": lambda program: program.proc.send_signal(signal.SIGTERM),
    "SIGINT": lambda program: program.proc.send_signal(signal.SIGINT),
    "SIGHUP": lambda program: program.proc.send_signal(signal.SIGHUP),
}


def carries_session_cookies(entry):
    cookies = header(entry, "Cookie") or ""
    return "kelvora_demo=" in cookies and "kelvora_script=" in cookies


class SessionEndTest(KelvoraTestCase):

    def sign_in(self, program):
        self.service.scan()
        program.wait_for_beacon("evaluation")
        # Both cookies came back with a request, so the page's script has run.
        self.service.wait_for_request(carries_session_cookies, message="a request with both cookies")
        secrets = self.service.secrets()
        self.assertEqual(len(secrets), 3)
        return secrets

    def test_every_orderly_end_leaves_nothing_of_the_session_and_the_next_start_is_signed_out(self):
        for ending, end in ENDINGS.items():
            with self.subTest(ending=ending):
                self.service.reset()
                workdir = self.tempdir()
                program, _ = self.start_signed_out(workdir)
                secrets = self.sign_in(program)
                # Stored while it runs, so that their absence afterwards means something.
                wait_until(lambda: (workdir / "cef/cookies").is_dir() and any((workdir / "cef/cookies").iterdir()),
                           10, message="the page's storage below cef/cookies")
                # Cookies never reach the disk, so not even a crash leaves them behind.
                cookies = secrets[:2]
                self.assertEqual(files_holding([workdir, program.home], cookies), [])

                end(program)
                self.assertEqual(program.wait_exit(20), 0, program.output_tail())
                wait_until(lambda: not program.survivors(), 5, message="every process to end")
                self.assertEqual(files_holding([workdir, program.home], secrets), [])
                self.assertFalse((workdir / "cef/cache").exists())
                self.assertFalse((workdir / "cef/cookies").exists())
                self.assertTrue((workdir / "cef/User Data").is_dir())

                self.service.reset()
                again, _ = self.start_signed_out(workdir)
                again.wait_for_beacon("qrLogin")
                self.assertEqual([r["path"] for r in self.service.requests() if header(r, "Cookie")], [])
                again.stop()


if __name__ == "__main__":
    unittest.main()
