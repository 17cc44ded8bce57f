"""The launcher's choices, with a stand-in program that reports what it was started with."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest
from pathlib import Path

LAUNCHER = Path(__file__).resolve().parents[2] / "packaging" / "launcher.sh"

# Prints its working folder, its platform and its arguments, one a line.
STAND_IN = """#!/bin/sh
pwd
echo "platform=${QT_QPA_PLATFORM-unset}"
for arg in "$@"; do echo "arg=$arg"; done
"""


class LauncherTest(unittest.TestCase):

    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="kelvora-launcher-"))
        self.addCleanup(shutil.rmtree, self.tmp)
        self.prefix = self.tmp / "usr"
        (self.prefix / "bin").mkdir(parents=True)
        (self.prefix / "lib/kelvora").mkdir(parents=True)
        self.launcher = self.prefix / "bin/kelvora"
        shutil.copy(LAUNCHER, self.launcher)
        program = self.prefix / "lib/kelvora/kelvora"
        program.write_text(STAND_IN)
        program.chmod(0o755)
        self.home = self.tmp / "home"
        self.home.mkdir()

    def launch(self, env=None, args=(), launcher=None, cwd=None):
        """(working folder, platform, arguments) of the program the launcher started."""
        base = {"PATH": os.environ["PATH"], "HOME": str(self.home)}
        done = subprocess.run([str(launcher or self.launcher), *args], env={**base, **(env or {})},
                              cwd=cwd or self.home, capture_output=True, text=True, timeout=10)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        return (Path(lines[0]), lines[1].removeprefix("platform="),
                [line.removeprefix("arg=") for line in lines[2:]])

    def test_working_folder_and_platform(self):
        data = self.tmp / "data"
        per_user = self.home / ".local/share/kelvora"
        cases = [
            ("X11 session", {}, per_user, "unset"),
            ("own data folder", {"XDG_DATA_HOME": str(data)}, data / "kelvora", "unset"),
            ("relative data folder is ignored", {"XDG_DATA_HOME": "data"}, per_user, "unset"),
            ("empty data folder is ignored", {"XDG_DATA_HOME": ""}, per_user, "unset"),
            ("Wayland display", {"WAYLAND_DISPLAY": "wayland-0", "QT_QPA_PLATFORM": "wayland"},
             per_user, "xcb"),
            ("Wayland session type", {"XDG_SESSION_TYPE": "wayland"}, per_user, "xcb"),
            ("platform chosen outside Wayland", {"QT_QPA_PLATFORM": "offscreen"}, per_user,
             "offscreen"),
        ]
        for name, env, folder, platform in cases:
            with self.subTest(name):
                self.assertEqual(self.launch(env)[:2], (folder, platform))

    def test_creates_missing_folders_private_and_keeps_what_is_there(self):
        folder = self.home / ".local/share/kelvora"
        self.launch()
        for created in (self.home / ".local", self.home / ".local/share", folder):
            self.assertEqual(stat.S_IMODE(created.stat().st_mode), 0o700, created)
        (folder / "cef").mkdir()
        self.assertEqual(self.launch()[0], folder)
        self.assertTrue((folder / "cef").is_dir())

    def test_passes_arguments_on_unchanged(self):
        args = ["--host-resolver-rules=MAP a.test 127.0.0.1:1", "two words", "", "*"]
        self.assertEqual(self.launch(args=args)[2], args)

    def test_finds_the_program_when_started_through_a_link(self):
        link = self.tmp / "elsewhere" / "kelvora"
        link.parent.mkdir()
        link.symlink_to(self.launcher)
        self.assertEqual(self.launch(launcher=link)[0], self.home / ".local/share/kelvora")

    def test_finds_the_program_when_started_by_a_relative_path(self):
        per_user = self.home / ".local/share/kelvora"
        path = os.environ["PATH"]
        cases = [
            ("./kelvora in its own folder", "./kelvora", self.prefix / "bin", {}),
            ("bin/kelvora from the prefix", "bin/kelvora", self.prefix, {}),
            ("relative PATH entry", "kelvora", self.prefix, {"PATH": f"bin:{path}"}),
            ("empty PATH entry", "kelvora", self.prefix / "bin", {"PATH": f":{path}"}),
        ]
        for name, command, cwd, env in cases:
            with self.subTest(name):
                self.assertEqual(self.launch(env, launcher=command, cwd=cwd)[0], per_user)


if __name__ == "__main__":
    unittest.main()
