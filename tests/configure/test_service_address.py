"""Configuring the build with a service address the program would refuse fails, and says why."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]


class ConfigureTest(unittest.TestCase):

    def test_refuses_bad_addresses_with_the_reason(self):
        scratch = Path(tempfile.mkdtemp(prefix="kelvora-configure-"))
        self.addCleanup(shutil.rmtree, scratch)
        cases = [
            ("http://review.example.edu/uiClassRoom/evaluation",
             '"http://review.example.edu/uiClassRoom/evaluation" contains "evaluation"'),
            ('http://review.example.edu";x', '"http://review.example.edu";x" contains a quote'),
            ("https://review.example.edu/", '"https://review.example.edu/" ends with a slash'),
            ("review.example.edu", '"review.example.edu" does not begin with http:// or https://'),
        ]
        for address, reason in cases:
            with self.subTest(address):
                done = subprocess.run(
                    [os.environ.get("CMAKE", "cmake"), "-S", str(SOURCE), "-B", str(scratch),
                     f"-DKELVORA_SERVICE_BASE_ADDRESS={address}"],
                    capture_output=True, text=True, timeout=300)
                self.assertNotEqual(done.returncode, 0, done.stdout)
                # CMake wraps its messages; the words are what count.
                message = " ".join(done.stderr.split())
                self.assertIn(f"KELVORA_SERVICE_BASE_ADDRESS: {reason}", message)
                self.assertFalse((scratch / "Makefile").exists())


if __name__ == "__main__":
    unittest.main()
