"""The package as a user meets it: apt-get installs it, the menu entry starts the program, a purge
takes every file of it away again. All of it happens in a throwaway copy of this system, so the
machine itself stays as it was. KELVORA_SYSTEM_ROOT names another system to copy instead, such as
a fresh Debian 12 that `mmdebstrap --variant=minbase --skip=cleanup/apt/lists bookworm DIR` made
(apt then fetches the package's dependencies)."""

import configparser
import os
import pwd
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "kit"))
from harness import DemoService, Kelvora, WaitTimeout, XSession  # noqa: E402

from package import package_file, paths  # noqa: E402

DESKTOP_ENTRY = "/usr/share/applications/kelvora.desktop"
CHROOT = shutil.which("chroot", path="/usr/sbin:/sbin:/usr/bin")


class ThrowawayRoot:
    """A system (this one, by default) under an overlay whose upper layer is a tmpfs: everything written there,
    apt's and dpkg's work included, goes to memory and is gone with the mount. /tmp is this
    system's own, so that paths below it are the same inside and out.

    Mounts made here must stay out of the machine's mount table: the test runs under
    `unshare --mount --propagation private`, and refuses to run otherwise."""

    def __init__(self, lower="/"):
        if os.readlink("/proc/self/ns/mnt") == os.readlink(f"/proc/{os.getppid()}/ns/mnt"):
            raise AssertionError("run under `unshare --mount --propagation private`")
        self.base = Path(tempfile.mkdtemp(prefix="kelvora-root-"))
        self.root = self.base / "root"
        try:
            mount("-t", "tmpfs", "tmpfs", self.base)
            for layer in ("upper", "work", "root"):
                (self.base / layer).mkdir()
            mount("-t", "overlay", "overlay", "-o",
                  f"lowerdir={lower},upperdir={self.base}/upper,workdir={self.base}/work", self.root)
            mount("--rbind", "/dev", self.root / "dev")
            mount("-t", "proc", "proc", self.root / "proc")
            mount("--rbind", "/sys", self.root / "sys")
            mount("--bind", "/tmp", self.root / "tmp")
        except BaseException:
            self.remove()
            raise

    def path(self, path):
        return self.root / Path(path).relative_to("/")

    def run(self, *args, timeout=120):
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        done = subprocess.run([CHROOT, str(self.root), *args], env=env, capture_output=True,
                              text=True, timeout=timeout)
        if done.returncode != 0:
            raise AssertionError(f"{' '.join(args)} failed ({done.returncode}):\n"
                                 f"{done.stdout[-3000:]}\n{done.stderr[-3000:]}")
        return done.stdout

    def remove(self):
        subprocess.run(["umount", "--recursive", "--lazy", str(self.base)], capture_output=True)
        shutil.rmtree(self.base, ignore_errors=True)


def mount(*args):
    subprocess.run(["mount", *map(str, args)], check=True, capture_output=True)


# Makes the installed system the root of a mount namespace of its own, rather than a chroot, in
# which Chromium's sandbox could not make its namespaces; then runs the menu entry's command in the
# home folder, as a desktop does, as the user and group $1 and $2.
MENU_START = r"""
set -e
user=$1 group=$2 root=$3 path=$PATH
shift 3
PATH=/usr/sbin:/usr/bin:/sbin:/bin
cd "$root"
mkdir -p .old-root
pivot_root . .old-root
umount --lazy /.old-root
rmdir /.old-root
PATH=$path exec setpriv --reuid="$user" --regid="$group" --clear-groups \
  /bin/sh -c 'cd "$HOME" && exec "$@"' sh "$@"
"""


class MenuStart(Kelvora):
    """The program as an ordinary user starts it from the menu entry in `root`, in a Wayland
    session with XWayland's display. Not as root, so the sandbox is on and the program's folder is
    not the user's to write. The Chromium switch that maps the service onto the demo follows the
    entry's command."""

    def __init__(self, root, command, session, *args, **kwargs):
        self.root, self.menu_command, self.session = root, command, session
        super().__init__(*args, home=session.home, **kwargs)

    def command(self, args):
        switches = super().command(args)[1:]
        return ["unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", MENU_START,
                "sh", str(self.session.uid), str(self.session.gid), str(self.root),
                *self.menu_command, *switches]

    def env(self):
        env = dict(super().env(), PATH="/usr/bin:/bin",
                   XDG_RUNTIME_DIR=str(self.session.runtime_dir),
                   XDG_SESSION_TYPE="wayland", WAYLAND_DISPLAY="wayland-0",
                   QT_QPA_PLATFORM="wayland")
        env.pop("QTWEBENGINE_DISABLE_SANDBOX", None)
        return env


class UserSession:
    """A home and a runtime folder for an ordinary user, below /tmp, which the installed system
    shares."""

    def __init__(self, user="nobody"):
        entry = pwd.getpwnam(user)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        self.base = Path(tempfile.mkdtemp(prefix="kelvora-user-"))
        self.base.chmod(0o755)
        self.home = self.base / "home"
        self.runtime_dir = self.base / "runtime"
        for folder in (self.home, self.runtime_dir):
            folder.mkdir(mode=0o700)
            os.chown(folder, self.uid, self.gid)

    def remove(self):
        shutil.rmtree(self.base, ignore_errors=True)


def menu_command(entry):
    """The command of a desktop entry's Exec key, without its field codes."""
    keys = configparser.ConfigParser(interpolation=None)
    keys.read(entry)
    return [arg for arg in shlex.split(keys["Desktop Entry"]["Exec"]) if not arg.startswith("%")]


class InstallTest(unittest.TestCase):

    def setUp(self):
        self.deb = package_file()
        self.root = ThrowawayRoot(os.environ.get("KELVORA_SYSTEM_ROOT", "/"))
        self.addCleanup(self.root.remove)

    def test_installs_starts_from_the_menu_and_purges_without_trace(self):
        packaged = paths(self.deb)
        there_before = {p for p in packaged if os.path.lexists(self.root.path(p))}
        # Where the installed system sees it, and apt's unprivileged downloader can read it.
        folder = Path(tempfile.mkdtemp(prefix="kelvora-deb-"))
        self.addCleanup(shutil.rmtree, folder)
        folder.chmod(0o755)
        inside = Path(shutil.copy(self.deb, folder))
        self.root.run("apt-get", "install", "--yes", "--no-install-recommends", str(inside))
        self.assertEqual(self.root.run("dpkg-query", "--show", "--showformat=${Status}",
                                       "kelvora"), "install ok installed")

        self.start_from_menu_and_close()

        self.root.run("apt-get", "purge", "--yes", "kelvora")
        left = [str(p) for p in packaged
                if p not in there_before and os.path.lexists(self.root.path(p))]
        self.assertEqual(left, [])

    def start_from_menu_and_close(self):
        session = UserSession()
        self.addCleanup(session.remove)
        home = session.home
        with XSession() as x, DemoService() as service:
            program = MenuStart(self.root.root, menu_command(self.root.path(DESKTOP_ENTRY)),
                                session, x, service, workdir=session.base)
            self.addCleanup(program.stop)
            wid = program.wait_for_window(timeout=40)
            try:
                service.wait_for_beacon("qrLogin", timeout=20)
            except WaitTimeout as e:
                raise AssertionError(f"{e}\n{program.output_tail()}") from None
            self.assertEqual(Path(f"/proc/{program.proc.pid}").stat().st_uid, session.uid)

            per_user = home / ".local/share/kelvora"
            self.assertTrue((per_user / "cef").is_dir(), program.output_tail())
            self.assertEqual(sorted(p.name for p in home.iterdir()), [".local"])
            strays = [str(p) for p in home.rglob("cef") if not p.is_relative_to(per_user)]
            self.assertEqual(strays, [])

            program.close(wid)
            self.assertEqual(program.wait_exit(15), 0, program.output_tail())


if __name__ == "__main__":
    unittest.main()
