"""The three browsers the benchmark compares, each started as the end-to-end harness starts the
program: in its own work folder and HOME, on the given X session, mapped onto the demo service."""

import os
import shutil
from pathlib import Path

from .conditions import pinned
from .kit import Kelvora, service_host

LOGIN_PATH = "/uiClassRoom/qrLogin"


def login_url():
    return f"http://{service_host()}{LOGIN_PATH}"


def resolver_rules(service):
    return f"--host-resolver-rules=MAP {service_host()} 127.0.0.1:{service.port}"


class BareView(Kelvora):
    """bench/bare_view: a QWebEngineView and nothing else."""

    def command(self, args):
        return [str(self.binary), login_url(), "--webEngineArgs", resolver_rules(self.service)]

    def env(self):
        env = super().env()  # sets QTWEBENGINE_DISABLE_SANDBOX as root, as the runtime needs
        env.pop("QTWEBENGINE_CHROMIUM_FLAGS", None)
        return env


class Chromium(Kelvora):
    """Debian's chromium as an app window, with a profile of its own in the work folder."""

    def command(self, args):
        command = [str(self.binary), f"--user-data-dir={self.workdir / 'chromium-profile'}",
                   "--no-first-run", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync",
                   # The same window size as the others, so each paints the same area.
                   "--start-maximized", resolver_rules(self.service)]
        if os.geteuid() == 0:
            command.append("--no-sandbox")  # Chromium's sandbox refuses root
        return command + [f"--app={login_url()}"]

    def env(self):
        env = super().env()
        env.pop("QTWEBENGINE_DISABLE_SANDBOX", None)
        env.pop("CHROMIUM_FLAGS", None)  # Debian's wrapper script would add these
        return env


class Peer:
    """A browser to measure: its column name, how to start it, and why it is left out, if so."""

    def __init__(self, name, program_class, binary, missing_note):
        self.name = name
        self.program_class = program_class
        self.binary = Path(binary).absolute() if binary else None  # it runs in its own folder
        self.skip_note = None
        if not self.binary or not os.access(self.binary, os.X_OK):
            self.skip_note = missing_note

    def start(self, xsession, service, workdir, cpus=None):
        """The browser started, on the cores `cpus` (a CPU list) or on every core for None."""
        return pinned(self.program_class, cpus)(xsession, service, workdir, binary=self.binary)


def peers(kelvora_bin, bare_bin):
    return [
        Peer("kelvora", Kelvora, kelvora_bin, f"no program at {kelvora_bin}: run make build"),
        Peer("bare view", BareView, bare_bin,
             f"no bare view at {bare_bin}: build target bare_view (bench/CMakeLists.txt)"),
        Peer("chromium", Chromium, shutil.which("chromium"),
             "chromium is not installed (apt-get install chromium)"),
    ]
