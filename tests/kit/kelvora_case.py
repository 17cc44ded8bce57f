"""The base of the end-to-end test cases: a desktop session and the demo service for each test
class, the program started afresh by each test."""

import os
import shutil
import tempfile
import unittest
from pathlib import Path

from demo_client import DemoService
from desktop_sessions import PANEL_HEIGHT, XSession, desktop_under_test
from program import Kelvora, program_path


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
