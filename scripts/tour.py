#!/usr/bin/python3
"""Shows Kelvora at work where there is no display: under Xvfb, against the demo service.

Signs in and out once and leaves a screenshot of each step:
  1-login.png       the QR login page, maximised
  2-signed-in.png   the evaluation page after a scan
  3-signed-out.png  after signing out: the window minimised (the restore tab may show)
"""

import argparse
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "kit"))

from demo_client import DemoService  # noqa: E402
from desktop_sessions import XSession  # noqa: E402
from program import Kelvora  # noqa: E402
from waiting import WaitTimeout  # noqa: E402

SETTLE = 1.0  # seconds for the page to paint after it reported its load


def tour(binary, out):
    shots = []

    def shoot(x, name):
        time.sleep(SETTLE)
        shots.append(x.screenshot(out / name))
        print(shots[-1], flush=True)

    with XSession(1920, 1080, margins=dict(bottom=40)) as x, DemoService() as service, \
            tempfile.TemporaryDirectory(prefix="kelvora-tour-") as workdir:
        with Kelvora(x, service, workdir, binary=binary) as program:
            step = "the login page"
            try:
                program.wait_for_beacon("qrLogin")
                program.wait_for_state(lambda s: s.maximized, what="maximised")
                shoot(x, "1-login.png")

                step = "signing in"
                service.scan()
                program.wait_for_beacon("evaluation", timeout=20)
                shoot(x, "2-signed-in.png")

                step = "signing out"
                service.signout("link")
                program.wait_for_state(lambda s: s.iconic, what="iconic (minimised)")
                shoot(x, "3-signed-out.png")
            except (WaitTimeout, AssertionError) as e:
                raise SystemExit(f"tour: {step} failed:\n{e}") from None
    return shots


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", type=Path, default=REPO / "build" / "bin" / "kelvora",
                        help="the program to show (default: %(default)s)")
    parser.add_argument("--out", type=Path, default=REPO / "build" / "tour",
                        help="folder for the screenshots (default: %(default)s)")
    args = parser.parse_args()
    if not args.bin.is_file():
        raise SystemExit(f"tour: no program at {args.bin}; build it first")
    tour(args.bin.resolve(), args.out)


if __name__ == "__main__":
    main()
