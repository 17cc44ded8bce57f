"""The package as users and administrators meet it: apt-get installs it with the answers given
beforehand, the menu or autostart entry starts the program on the address asked for, a hand edit
of the settings file counts and outlives upgrades, a bad one stops the program, and a purge takes
every file of it away again. All of it happens in a throwaway copy of this system, so the
machine itself stays as it was. KELVORA_SYSTEM_ROOT names another system to copy instead, such as
a fresh Debian 12 that `mmdebstrap --variant=minbase --skip=cleanup/apt/lists bookworm DIR` made
(apt then fetches the package's dependencies)."""

import configparser
import contextlib
import fcntl
import os
import pwd
import re
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "kit"))
import procfs  # noqa: E402
from authority import TestAuthority  # noqa: E402
from demo_client import DemoService, header, request_path  # noqa: E402
from desktop_sessions import XSession  # noqa: E402
from program import Kelvora  # noqa: E402
from waiting import WaitTimeout, wait_until  # noqa: E402
from web_proxy import WebProxy  # noqa: E402

from package import package_file, paths  # noqa: E402

DESKTOP_ENTRY = "/usr/share/applications/kelvora.desktop"
AUTOSTART_ENTRY = "/etc/xdg/autostart/kelvora.desktop"
SETTINGS = "/etc/kelvora/kelvora.conf"
BUILT_IN = os.environ.get("KELVORA_SERVICE_BASE_ADDRESS", "http://classroom.kelvora.test")
DEMO_ADDRESS = "http://classroom.kelvora.test"
CHROOT = shutil.which("chroot", path="/usr/sbin:/sbin:/usr/bin")


class ThrowawayRoot:
    """A system (this one, by default) under an overlay whose upper layer is a tmpfs: everything written there,
    apt's and dpkg's work included, goes to memory and is gone with the mount. /tmp is this
    system's own, so that paths below it are the same inside and out.

    Mounts made here must stay out of the machine's mount table: the test runs under
    `unshare --mount --propagation private`, and refuses to run otherwise.

    The overlay shows the lower system as it is at every moment, so while one lives, the lower
    system's package manager must not run: it holds a shared hold on dpkg's front-end lock, which
    apt and dpkg take exclusively. Other throwaway roots may share it."""

    def __init__(self, lower="/"):
        if os.readlink("/proc/self/ns/mnt") == os.readlink(f"/proc/{os.getppid()}/ns/mnt"):
            raise AssertionError("run under `unshare --mount --propagation private`")
        self.dpkg_lock = hold_shared(Path(lower) / "var/lib/dpkg/lock-frontend")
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

    def attempt(self, *args, input=None, frontend="noninteractive", timeout=120, env=None):
        env = dict(os.environ, DEBIAN_FRONTEND=frontend, **(env or {}))
        return subprocess.run([CHROOT, str(self.root), *args], env=env, input=input,
                              capture_output=True, text=True, timeout=timeout)

    def run(self, *args, **kwargs):
        done = self.attempt(*args, **kwargs)
        if done.returncode != 0:
            raise AssertionError(f"{' '.join(args)} failed ({done.returncode}):\n"
                                 f"{done.stdout[-3000:]}\n{done.stderr[-3000:]}")
        return done.stdout

    def preseed(self, **answers):
        """Answers the package's questions beforehand, as debconf-set-selections does."""
        kinds = {"service-address": "string", "autostart": "boolean", "proxy-server": "string",
                 "proxy-auto-config-address": "string"}
        lines = "".join(f"kelvora kelvora/{name.replace('_', '-')} {kinds[name.replace('_', '-')]} "
                        f"{value}\n" for name, value in answers.items())
        self.run("debconf-set-selections", input=lines)

    def read(self, path):
        return self.path(path).read_bytes()

    def system_log(self):
        """The system log of this system: a datagram socket at its /dev/log, which this test owns.
        /dev is this system's own, so the socket goes into an overlay of it that only this root
        sees."""
        dev = self.base / "dev"
        for layer in ("upper", "work"):
            (dev / layer).mkdir(parents=True)
        mount("-t", "overlay", "overlay", "-o",
              f"lowerdir=/dev,upperdir={dev}/upper,workdir={dev}/work", self.path("/dev"))
        for below in ("/dev/pts", "/dev/shm"):
            mount("--rbind", below, self.path(below))
        return SystemLog(self.path("/dev/log"))

    def remove(self):
        subprocess.run(["umount", "--recursive", "--lazy", str(self.base)], capture_output=True)
        shutil.rmtree(self.base, ignore_errors=True)
        self.dpkg_lock.close()


class SystemLog:
    """What the programs of a system send to its /dev/log, as syslog(3) writes it."""

    LINE = re.compile(r"<(\d+)>\w{3} [ \d]\d \d\d:\d\d:\d\d (\S+?)(?:\[\d+\])?: (.*)", re.S)

    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.socket.bind(str(path))
        path.chmod(0o666)  # for every user, as the system's log is
        self.socket.setblocking(False)
        self.received = []  # (priority, ident, message)

    def entries(self, ident="kelvora"):
        """(priority, message) of each line from `ident` so far; priority 6 is info, 4 warning, 3 error."""
        while True:
            try:
                datagram = self.socket.recv(65536).decode(errors="replace")
            except BlockingIOError:
                break
            match = self.LINE.fullmatch(datagram.rstrip("\n"))
            if not match:
                raise AssertionError(f"not a syslog line: {datagram!r}")
            self.received.append((int(match[1]) & 7, match[2], match[3]))
        return [(priority, message) for priority, who, message in self.received if who == ident]

    def messages(self):
        return [message for _, message in self.entries()]

    def wait_for(self, text, timeout=20):
        """The first message that contains `text`."""
        return wait_until(lambda: next((m for m in self.messages() if text in m), None), timeout,
                          message=f"a log line with {text!r} (so far: {self.messages()})")

    def close(self):
        self.socket.close()


def leaf_renderers(program):
    """The program's renderers: the zygote's descendants that start no process themselves."""
    parents = {procfs.stat(pid).ppid for pid in program.process_tree() if procfs.stat(pid)}
    return [pid for pid in program.renderers() if pid not in parents]


def unused_port():
    """A port on 127.0.0.1 that nothing listens on: connections to it are refused."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def mount(*args):
    subprocess.run(["mount", *map(str, args)], check=True, capture_output=True)


def hold_shared(lock_file, timeout=600):
    """An open file holding a shared lock on `lock_file`, taken once no one holds it exclusively:
    a package manager that runs now finishes first."""
    held = open(lock_file, "r")
    deadline = time.monotonic() + timeout
    while True:
        try:
            fcntl.lockf(held, fcntl.LOCK_SH | fcntl.LOCK_NB)
            return held
        except OSError:
            if time.monotonic() > deadline:
                held.close()
                raise AssertionError(f"{lock_file} stayed locked for {timeout} s") from None
            time.sleep(0.5)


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
    """The program as an ordinary user starts it from a desktop entry in `root`, in a Wayland
    session with XWayland's display. Not as root, so the sandbox is on and the program's folder is
    not the user's to write. The Chromium switch that maps `host`, the service's, onto the demo
    follows the entry's command, unless `host` is None: then nothing knows where the service is but
    a proxy."""

    def __init__(self, root, command, session, host, *args, **kwargs):
        self.root, self.menu_command, self.session, self.host = root, command, session, host
        super().__init__(*args, home=session.home, **kwargs)

    def command(self, args):
        rules = [f"--host-resolver-rules=MAP {self.host} 127.0.0.1:{self.service.port}"] if self.host else []
        return ["unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", MENU_START,
                "sh", str(self.session.uid), str(self.session.gid), str(self.root),
                *self.menu_command, *rules, *args]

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


def host_of(address):
    return urllib.parse.urlsplit(address).netloc


def debconf_entries(root):
    """Names of the kelvora questions that debconf's database still holds."""
    text = "".join(root.path(f"/var/cache/debconf/{db}.dat").read_text(errors="replace")
                   for db in ("config", "templates"))
    return sorted(set(re.findall(r"^Name: (kelvora/\S+)", text, re.M)))


def tree(folder):
    return {str(p.relative_to(folder)) for p in folder.rglob("*")}


class InstallTest(unittest.TestCase):

    def setUp(self):
        self.deb = package_file()
        self.root = ThrowawayRoot(os.environ.get("KELVORA_SYSTEM_ROOT", "/"))
        self.addCleanup(self.root.remove)
        # Rebuilding the manual pages' index is most of an install's time, and none of the test.
        self.root.path("/var/lib/man-db/auto-update").unlink(missing_ok=True)
        # Where the installed system sees it, and apt's unprivileged downloader can read it.
        folder = Path(tempfile.mkdtemp(prefix="kelvora-deb-"))
        self.addCleanup(shutil.rmtree, folder)
        folder.chmod(0o755)
        self.inside = Path(shutil.copy(self.deb, folder))

    def install(self, *options):
        return self.root.attempt("apt-get", "install", "--yes", "--no-install-recommends",
                                 *options, str(self.inside))

    def installed(self):
        self.assertEqual(self.root.run("dpkg-query", "--show", "--showformat=${Status}",
                                       "kelvora"), "install ok installed")

    def test_preseeded_install_starts_at_login_on_its_address_and_purges_without_trace(self):
        packaged = paths(self.deb)
        there_before = {p for p in packaged if os.path.lexists(self.root.path(p))}
        etc_before = tree(self.root.path("/etc"))
        address = "http://review.school.test:8080"
        self.root.preseed(service_address=address, autostart="true")
        done = self.install()
        self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr[-3000:])
        self.installed()
        self.assertIn(f"\nServiceBaseAddress={address}\n", self.root.read(SETTINGS).decode())

        # The autostart entry is what a desktop runs at login.
        request = self.start_and_close(menu_command(self.root.path(AUTOSTART_ENTRY)), address)
        self.assertEqual(header(request, "Host"), host_of(address))

        self.root.run("apt-get", "purge", "--yes", "kelvora")
        left = [str(p) for p in packaged
                if p not in there_before and os.path.lexists(self.root.path(p))]
        self.assertEqual(left, [])
        self.assertEqual(sorted(tree(self.root.path("/etc")) - etc_before), [])
        self.assertEqual(debconf_entries(self.root), [])

    def test_hand_edit_counts_at_the_next_start_and_outlives_upgrades(self):
        done = self.install()
        self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr[-3000:])
        self.assertIn(f"\nServiceBaseAddress={BUILT_IN}\n", self.root.read(SETTINGS).decode())
        if BUILT_IN == DEMO_ADDRESS:
            # Nobody was asked: the install and the program say that the demo's address is set.
            warning = f"built-in demo address: set ServiceBaseAddress in {SETTINGS}\n"
            self.assertIn(f"kelvora: WARNING: {warning}", done.stdout + done.stderr)
            self.assertIn(f"\nWarning: {warning}", self.root.run("kelvora", "--version"))
        self.assertFalse(self.root.path(AUTOSTART_ENTRY).exists(), "autostart is off by default")

        address = "http://edited.school.test"
        edit = f"# Edited by hand\n\n  ServiceBaseAddress = {address}\n".encode()
        self.root.path(SETTINGS).write_bytes(edit)
        self.assertEqual(self.root.run("kelvora", "--version"),
                         f"Kelvora 1.0.0\nService address: {address} ({SETTINGS}, line 3)\n"
                         f"Network: direct connections\n")
        request = self.start_and_close(menu_command(self.root.path(DESKTOP_ENTRY)), address)
        self.assertEqual(header(request, "Host"), host_of(address))

        # An upgrade runs the same scripts as this reinstall; a reconfiguration without a
        # question asked must not change the file either.
        self.root.preseed(service_address="https://preseeded.school.test")
        done = self.install("--reinstall")
        self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr[-3000:])
        self.root.run("dpkg-reconfigure", "kelvora")
        self.assertEqual(self.root.read(SETTINGS), edit)
        # The questions begin from what the file says.
        self.assertIn(f"kelvora/service-address: {address}\n",
                      self.root.run("debconf-show", "kelvora"))

    def test_bad_settings_stop_the_program_until_corrected(self):
        done = self.install()
        self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr[-3000:])
        bad = b"# c\n\nServiceBaseAddress=https://school.test/classes\n"
        self.root.path(SETTINGS).write_bytes(bad)
        reason = (f"{SETTINGS}:3: ServiceBaseAddress has the path \"/classes\"; give only the "
                  f"scheme and the host, with an optional port")

        with XSession() as x, DemoService() as service:
            session = UserSession()
            self.addCleanup(session.remove)
            program = MenuStart(self.root.root, menu_command(self.root.path(DESKTOP_ENTRY)),
                                session, "school.test", x, service, workdir=session.base)
            self.addCleanup(program.stop)
            boxes, mains = program.answer_boxes_until_exit()
            self.assertNotEqual(program.wait_exit(5), 0, program.output_tail())
            self.assertIn("Invalid configuration !\n\n" + reason + "\n", program.stderr())
            self.assertTrue(boxes, "no message box was shown")
            self.assertEqual(mains, set(), "a main window appeared")
            self.assertEqual(service.requests(), [])

        done = self.root.attempt("kelvora", "--version")
        self.assertEqual((done.returncode, done.stderr), (1, reason + "\n"))

        # An upgrade leaves the file as it is, and says why the program will not start...
        done = self.install("--reinstall")
        self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr[-3000:])
        self.assertIn(f"kelvora: warning: {reason}\n", done.stdout + done.stderr)
        self.assertEqual(self.root.read(SETTINGS), bad)
        # ...until someone answers the question, which gives the same reason.
        shown = self.root.run("dpkg-reconfigure", "kelvora", input="https://school.test\n\n\nno\n",
                              frontend="teletype")
        self.assertIn(reason, " ".join(shown.split()))
        self.assertEqual(self.root.read(SETTINGS), b"# c\n\nServiceBaseAddress=https://school.test\n")

    def test_settings_that_are_no_file_or_have_old_mac_line_ends_are_refused_at_once(self):
        done = self.install()
        self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr[-3000:])
        settings = self.root.path(SETTINGS)
        cases = [
            ("named pipe", lambda: os.mkfifo(settings), ": a named pipe (FIFO), not a regular file"),
            ("link to nothing", lambda: settings.symlink_to("/etc/kelvora/gone.conf"),
             ": a symbolic link to /etc/kelvora/gone.conf, which does not exist"),
            # Read by line feeds alone, the setting would be part of the comment.
            ("old Mac line ends",
             lambda: settings.write_bytes(b"# Our school\rServiceBaseAddress=https://school.test\r"),
             ":1: a carriage return without a line feed (old Mac line ends); save the file with "
             "Unix (LF) or Windows (CR LF) line ends"),
        ]
        for name, make, where_and_why in cases:
            with self.subTest(name):
                settings.unlink()
                make()
                reason = SETTINGS + where_and_why
                done = self.root.attempt("kelvora", "--version", timeout=30)
                self.assertEqual((done.returncode, done.stderr), (1, reason + "\n"))
                # The package's scripts go on too, leave the file alone and say why.
                done = self.install("--reinstall")
                self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr[-3000:])
                self.assertIn(f"kelvora: warning: {reason}\n", done.stdout + done.stderr)
                self.assertTrue(os.path.lexists(settings))

    def test_questions_check_the_address_and_switch_autostart(self):
        # Nobody to ask: the install stops with the reason, and finishes once the answer is good.
        self.root.preseed(service_address="https://review.school.test/")
        done = self.install()
        self.assertNotEqual(done.returncode, 0)
        self.assertIn('the service address is refused: "https://review.school.test/" ends with a '
                      'slash', done.stdout + done.stderr)
        self.assertFalse(self.root.path(SETTINGS).exists())
        self.root.preseed(service_address="https://review.school.test")
        self.root.run("dpkg", "--configure", "kelvora")
        self.installed()
        self.assertIn("\nServiceBaseAddress=https://review.school.test\n",
                      self.root.read(SETTINGS).decode())

        # Someone to ask: a bad answer is refused with its reason and asked again. The answers go
        # to debconf's plain-text frontend in order: address, address again, the proxy's two
        # questions (none), autostart.
        self.root.path(SETTINGS).write_text("# Mine\nServiceBaseAddress=https://review.school.test\n")
        answers = "https://qrLogin.school.test\nhttps://other.school.test:8443\n\n\nyes\n"
        shown = self.root.run("dpkg-reconfigure", "kelvora", input=answers, frontend="teletype")
        self.assertIn('"https://qrLogin.school.test" contains "qrlogin"', shown)
        self.assertEqual(self.root.read(SETTINGS),
                         b"# Mine\nServiceBaseAddress=https://other.school.test:8443\n")
        self.assertTrue(self.root.path(AUTOSTART_ENTRY).is_file())

        # Autostart goes off again; a proxy refused is asked again, with the PAC file's question.
        answers = "https://other.school.test:8443\nproxy.school.test\n\nproxy.school.test:3128\n\nno\n"
        shown = self.root.run("dpkg-reconfigure", "kelvora", input=answers, frontend="teletype")
        self.assertIn('"proxy.school.test" has no port; write host:port', shown)
        self.assertFalse(self.root.path(AUTOSTART_ENTRY).exists())
        self.assertEqual(self.root.read(SETTINGS),
                         b"# Mine\nServiceBaseAddress=https://other.school.test:8443\n"
                         b"ProxyServer=proxy.school.test:3128\n")

        # An answer on two lines is refused whole, not cut to its first line and taken.
        self.root.path(SETTINGS).unlink()
        self.root.run("debconf-communicate", "kelvora", input="CAPB escape\n"
                      "SET kelvora/service-address https://review.school.test\\n:8443\n")
        done = self.root.attempt("dpkg-reconfigure", "kelvora")
        self.assertNotEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn('the service address is refused: "https://review.school.test\n:8443" contains a '
                      'line break', done.stdout + done.stderr)
        self.assertFalse(self.root.path(SETTINGS).exists())

    def test_proxy_is_preseeded_or_set_by_hand_and_the_only_route_to_the_service(self):
        host = "review.school.test"
        with DemoService() as service, WebProxy({host: service.port}) as proxy:
            # A refused answer stops the install with the reason, as for the address.
            self.root.preseed(service_address=f"http://{host}", proxy_server=f"http://127.0.0.1:{proxy.port}")
            done = self.install()
            self.assertNotEqual(done.returncode, 0)
            self.assertIn(f'the proxy setting is refused: "http://127.0.0.1:{proxy.port}" begins with '
                          f'a scheme; write host:port, such as proxy.example.edu:3128',
                          done.stdout + done.stderr)
            self.root.preseed(proxy_server=f"127.0.0.1:{proxy.port}")
            self.root.run("dpkg", "--configure", "kelvora")
            self.installed()
            settings = self.root.read(SETTINGS).decode()
            self.assertIn(f"\nServiceBaseAddress=http://{host}\nProxyServer=127.0.0.1:{proxy.port}\n", settings)
            self.assertNotIn("ProxyAutoConfigAddress=", settings)
            self.assertIn(f"\nNetwork: proxy 127.0.0.1:{proxy.port}\n", self.root.run("kelvora", "--version"))

            # No resolver knows the host, and the program is not told where it is: only the proxy.
            command = menu_command(self.root.path(DESKTOP_ENTRY))
            page = self.start_and_close(command, f"http://{host}", service, mapped=False)
            self.assertEqual(header(page, "Host"), host)
            self.assertIn(("GET", host, "/uiClassRoom/qrLogin"), proxy.requests)

            # A PAC file by hand, in place of the fixed proxy; the file's other lines stay.
            self.root.path(SETTINGS).write_text(settings.replace(
                f"ProxyServer=127.0.0.1:{proxy.port}", f"ProxyAutoConfigAddress={proxy.pac_address}"))
            proxy.requests.clear()
            service.reset()
            self.start_and_close(command, f"http://{host}", service, mapped=False)
            self.assertEqual(proxy.requests[0], ("GET", None, WebProxy.PAC_PATH))
            self.assertIn(("GET", host, "/uiClassRoom/qrLogin"), proxy.requests)

            # Back to the fixed proxy through the questions, answered in debconf's editor frontend:
            # the PAC file's line goes, the proxy's comes, and the file never names both.
            answer = f"127.0.0.1:{proxy.port}"
            editor = (f"sed -i -e 's|^kelvora/proxy-server=.*|kelvora/proxy-server=\"{answer}\"|' "
                      f"-e 's|^kelvora/proxy-auto-config-address=.*|kelvora/proxy-auto-config-address=\"\"|'")
            self.root.run("dpkg-reconfigure", "kelvora", frontend="editor", env={"EDITOR": editor})
            self.assertEqual(self.root.read(SETTINGS).decode(), settings)

            # A proxy the program would refuse stops it, with the file, the line and the reason.
            self.root.path(SETTINGS).write_text(f"ServiceBaseAddress=http://{host}\nProxyServer=proxy.school.test\n")
            done = self.root.attempt("kelvora", "--version")
            self.assertEqual((done.returncode, done.stderr),
                             (1, f"{SETTINGS}:2: ProxyServer has no port; write host:port, such as "
                                 f"proxy.example.edu:3128\n"))

    def test_system_log_tells_the_start_failed_loads_crashes_and_the_end_but_no_address(self):
        log = self.root.system_log()
        self.addCleanup(log.close)
        host = "review.school.test"
        self.root.preseed(service_address=f"http://{host}")
        done = self.install()
        self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr[-3000:])
        line = self.root.read(SETTINGS).decode().split("\n").index(f"ServiceBaseAddress=http://{host}") + 1
        token = "token-4f1c9a"

        session = UserSession()
        self.addCleanup(session.remove)
        with XSession() as x, DemoService() as service:
            program = MenuStart(self.root.root, menu_command(self.root.path(DESKTOP_ENTRY)), session,
                                host, x, service, workdir=session.base)
            self.addCleanup(program.stop)
            wid = program.wait_for_window(timeout=40)
            service.wait_for_beacon("qrLogin", timeout=20)
            # The page's renderer killed: the page comes back at once. With the sandbox on, the
            # zygote's first child is a zygote too, and the renderers are its children.
            service.reset()
            for pid in wait_until(lambda: leaf_renderers(program), 10, message="a renderer"):
                os.kill(pid, 9)
            log.wait_for("renderer was killed")
            service.wait_for_beacon("qrLogin", timeout=20)
            # The service sends the page to an address with a token, where nothing answers.
            service.navigate(f"http://127.0.0.1:{unused_port()}/uiClassRoom/next/{token}?ticket={token}")
            log.wait_for("page load failed: 127.0.0.1: ERR_CONNECTION_REFUSED")
            program.close(wid)
            self.assertEqual(program.wait_exit(15), 0, program.output_tail())

        entries = log.entries()
        self.assertEqual(entries[0], (6, f"started: Kelvora 1.0.0, service address http://{host} "
                                         f"({SETTINGS}, line {line}), direct connections"))
        self.assertIn((4, "page load failed: 127.0.0.1: ERR_CONNECTION_REFUSED"), entries)
        self.assertIn((3, "renderer was killed (exit status 9); reloading the page"), entries)
        self.assertEqual(entries[-1], (6, "ended: the main window was closed, exit status 0"))
        self.assertEqual([m for _, m in entries if token in m], [])

        # A start the settings refuse says why.
        self.root.path(SETTINGS).write_text("ServiceBaseAddress=https://school.test/classes\n")
        with XSession() as x, DemoService() as service:
            program = MenuStart(self.root.root, menu_command(self.root.path(DESKTOP_ENTRY)), session,
                                host, x, service, workdir=session.base)
            program.answer_boxes_until_exit()
            self.assertNotEqual(program.wait_exit(5), 0, program.output_tail())
        self.assertEqual(log.entries()[-1], (3, f"not started: {SETTINGS}:1: ServiceBaseAddress has the path "
                                                f"\"/classes\"; give only the scheme and the host, with an "
                                                f"optional port"))

    def test_school_authority_is_trusted_once_in_the_system_store(self):
        host = "review.school.test"
        folder = Path(tempfile.mkdtemp(prefix="kelvora-ca-"))
        self.addCleanup(shutil.rmtree, folder)
        authority = TestAuthority(folder, host)
        log = self.root.system_log()
        self.addCleanup(log.close)
        self.root.preseed(service_address=f"https://{host}")
        done = self.install()
        self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr[-3000:])
        command = menu_command(self.root.path(DESKTOP_ENTRY))

        with DemoService(authority=authority) as service:
            # An authority the system does not know: the certificate is refused.
            session = UserSession()
            self.addCleanup(session.remove)
            with XSession() as x:
                program = MenuStart(self.root.root, command, session, host, x, service,
                                    workdir=session.base)
                self.addCleanup(program.stop)
                wid = program.wait_for_window(timeout=40)
                refused = wait_until(service.failed_handshakes, 20,
                                     message="the program refusing the certificate")
                self.assertRegex(refused[0]["reason"], "CERTIFICATE_UNKNOWN|UNKNOWN_CA")
                self.assertEqual(service.requests(), [])
                # The system log names the host and the error.
                log.wait_for(f"certificate refused: {host}: CertificateAuthorityInvalid (-202)")
                log.wait_for(f"page load failed: {host}: ERR_CERT_AUTHORITY_INVALID")
                program.close(wid)
                self.assertEqual(program.wait_exit(15), 0, program.output_tail())

            # Installed the Debian way, it is trusted at the next start, with no further step.
            shutil.copy(authority.certificate,
                        self.root.path("/usr/local/share/ca-certificates/school-ca.crt"))
            self.root.run("update-ca-certificates")
            page = self.start_and_close(command, f"https://{host}", service)
            self.assertEqual(header(page, "Host"), host)

    def start_and_close(self, command, address, service=None, mapped=True):
        """Starts `command` as a user, with the service's host on the demo service (`service`, or
        one of its own; not `mapped`, only a proxy can find it); returns the login page's load
        report once the window is up, and closes the window."""
        session = UserSession()
        self.addCleanup(session.remove)
        home = session.home
        with XSession() as x, (contextlib.nullcontext(service) if service else DemoService()) as service:
            program = MenuStart(self.root.root, command, session,
                                urllib.parse.urlsplit(address).hostname if mapped else None, x,
                                service, workdir=session.base)
            self.addCleanup(program.stop)
            wid = program.wait_for_window(timeout=40)
            try:
                service.wait_for_beacon("qrLogin", timeout=20)
            except WaitTimeout as e:
                raise AssertionError(f"{e}\n{program.output_tail()}") from None
            page = service.wait_for_request(
                lambda r: request_path(r) == "/uiClassRoom/qrLogin", timeout=1)
            self.assertEqual(Path(f"/proc/{program.proc.pid}").stat().st_uid, session.uid)

            per_user = home / ".local/share/kelvora"
            self.assertTrue((per_user / "cef").is_dir(), program.output_tail())
            # The runtime makes the folder of the user's NSS database, and leaves it empty.
            nss_database = home / ".pki/nssdb"
            if nss_database.is_dir() and not any(nss_database.iterdir()):
                nss_database.rmdir()
                nss_database.parent.rmdir()
            self.assertEqual(sorted(p.name for p in home.iterdir()), [".local"])
            strays = [str(p) for p in home.rglob("cef") if not p.is_relative_to(per_user)]
            self.assertEqual(strays, [])

            program.close(wid)
            self.assertEqual(program.wait_exit(15), 0, program.output_tail())
            # With the sandbox on, as here, the runtime's children read no files of their own.
            self.assertNotIn("Fontconfig error", program.stderr())
        return page


if __name__ == "__main__":
    unittest.main()
