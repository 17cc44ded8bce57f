"""Start-up, runtime folders, subprocess role, missing runtime files and closing, for real."""

import os
import re
import shutil
import subprocess
import time
import unittest
from pathlib import Path

from demo_client import header, request_path, request_query
from kelvora_case import KelvoraTestCase
from procfs import command_line, process_tree
from processes import run
from program import SETTINGS_FILE, files_holding, program_path, service_host
from waiting import wait_until

LOGIN_PATH = "/uiClassRoom/qrLogin"
LOGIN_TITLE = "扫码登录 - Classroom review"  # the demo login page's <title>
MARKER = "old-run.txt"


SWEPT_PREFIX = ".kelvora-sweep-"  # the names old folders take while they are removed
PLANTED = sorted(f"{folder}/{marker}" for folder in ("cef/cache", "cef/cookies")
                 for marker in (MARKER, f"nested/deeper/{MARKER}"))


def prepare_old_run(workdir):
    """Leaves what an earlier run could have: cache and cookies with nested folders, read-only
    files and links to things outside, and a User Data folder that must survive."""
    outside = workdir / "outside"
    (outside / "folder").mkdir(parents=True)
    (outside / "folder" / "kept.txt").write_text("outside\n")
    (outside / "read-only.txt").write_text("outside\n")
    (outside / "read-only.txt").chmod(0o444)
    for folder in ("cef/cache", "cef/cookies"):
        nested = workdir / folder / "nested" / "deeper"
        nested.mkdir(parents=True)
        for marker in (workdir / folder / MARKER, nested / MARKER):
            marker.write_text("from an earlier run\n")
            marker.chmod(0o444)
        (nested / "to-folder").symlink_to(outside / "folder")
        (workdir / folder / "to-file").symlink_to(outside / "read-only.txt")
        (nested / "hard-link.txt").hardlink_to(outside / "read-only.txt")
    keep = workdir / "cef" / "User Data" / "keep.txt"
    keep.parent.mkdir(parents=True)
    keep.write_text("keep me\n")


def old_run_leftovers(workdir):
    return sorted(str(p.relative_to(workdir)) for p in (workdir / "cef").rglob(MARKER))


def swept_trees(workdir):
    return [p.name for p in (workdir / "cef").iterdir() if p.name.startswith(SWEPT_PREFIX)]


def assert_outside_untouched(test, workdir):
    outside = workdir / "outside"
    test.assertEqual((outside / "folder" / "kept.txt").read_text(), "outside\n")
    test.assertEqual((outside / "read-only.txt").read_text(), "outside\n")
    test.assertEqual((outside / "read-only.txt").stat().st_mode & 0o7777, 0o444)


def carries_demo_cookie(entry):
    return "kelvora_demo=" in (header(entry, "Cookie") or "")


class StartTest(KelvoraTestCase):

    def test_opens_login_page_maximised_under_its_own_caption(self):
        program, main = self.start_signed_out()
        program.wait_for_state(lambda s: s.maximized, what="maximised")
        # The icon follows the page's first paint: it comes, the whole 512 x 512 of it.
        wait_until(lambda: program.icon_size(main) == (512, 512), 10,
                   message="the application's icon, 512 x 512, on the main window")

        login = self.service.wait_for_request(lambda r: request_path(r) == LOGIN_PATH)
        beacon = self.service.wait_for_beacon("qrLogin")
        # No resolver knows this host: only the runtime switch on the command line maps it.
        self.assertEqual(header(login, "Host"), service_host())
        self.assertEqual(request_query(beacon)["href"], f"http://{service_host()}{LOGIN_PATH}")

        # A few polls later every request so far has come from the page and its script.
        self.service.wait_for_request(lambda r: request_path(r) == "/api/command"
                                      and r["t"] > beacon["t"] + 0.5, timeout=10)
        requests = self.service.requests()
        self.assertEqual({header(r, "User-Agent") for r in requests}, {"wexaapp"})
        self.assertEqual({header(r, "Accept-Language") for r in requests}, {"zh-CN"})
        self.assertEqual({header(r, "DNT") for r in requests}, {"1"})

        # The page has a title of its own by now; the caption does not follow it.
        self.assertEqual(program.window_titles() & {"Kelvora", LOGIN_TITLE}, {"Kelvora"})


class BrowserDefaultsTest(KelvoraTestCase):

    def test_connects_directly_although_the_system_names_a_proxy(self):
        dead = "http://127.0.0.1:9"  # nothing listens there
        program, _ = self.start_signed_out(extra_env={"http_proxy": dead, "HTTP_PROXY": dead,
                                                      "all_proxy": dead, "no_proxy": ""})
        self.assertTrue(program.running())

    def test_restored_window_takes_its_designed_client_size(self):
        program, wid = self.start_signed_out()
        run(["wmctrl", "-i", "-r", hex(wid), "-b", "remove,maximized_vert,maximized_horz"],
            env=self.x.env())
        wid, _ = program.wait_for_state(lambda s: not s.maximized, what="restored")
        wait_until(lambda: (g := program.geometry(wid))["width"] == 686 and g["height"] == 460, 5,
                   message="a 686 x 460 client area")

    def test_a_download_is_never_saved(self):
        program, main = self.start_signed_out()
        self.service.navigate("/download")
        self.service.wait_for_request(lambda r: request_path(r) == "/download")
        time.sleep(2)
        saved = [p for folder in (program.home, program.workdir) for p in folder.rglob("report*")]
        self.assertEqual(saved, [])
        self.assertEqual(program.process_windows(), [main], "something was shown for the download")


class FoldersTest(KelvoraTestCase):

    def test_start_clears_cache_and_cookies_and_keeps_user_data(self):
        workdir = self.tempdir()
        prepare_old_run(workdir)
        program, _ = self.start_signed_out(workdir)

        # The old folders left their places before the runtime started; what they held goes
        # while the program runs.
        for folder in ("cef/cache", "cef/cookies"):
            self.assertFalse((workdir / folder / "nested").exists(), folder)
        wait_until(lambda: not swept_trees(workdir), 20, message="the old folders removed")
        self.assertEqual(old_run_leftovers(workdir), [])
        assert_outside_untouched(self, workdir)
        self.assertEqual((workdir / "outside" / "read-only.txt").stat().st_nlink, 1)
        self.assertEqual((workdir / "cef/User Data/keep.txt").read_text(), "keep me\n")
        strays = [str(p) for p in program.home.rglob("*") if "QtWebEngine" in p.name]
        self.assertEqual(strays, [], "the runtime keeps its data below the working folder only")

    def test_what_a_crashed_run_left_is_gone_in_the_next(self):
        workdir = self.tempdir()
        first, wid = self.start_signed_out(workdir)
        self.service.scan()
        first.wait_for_beacon("evaluation")
        self.service.wait_for_request(carries_demo_cookie, timeout=10,
                                      message="a request carrying the sign-in cookie")
        storage = self.service.secrets()[-1]
        wait_until(lambda: files_holding([workdir], [storage]), 15, message="the stored item on disk")
        first.kill()  # no orderly end: what the run stored stays behind
        self.assertTrue(any((workdir / "cef/cookies").iterdir()),
                        "the first run kept nothing in cef/cookies")

        self.service.reset()
        second, _ = self.start_signed_out(workdir)
        beacon = self.service.wait_for_beacon("qrLogin")
        self.service.wait_for_request(lambda r: request_path(r) == "/api/command"
                                      and r["t"] > beacon["t"] + 0.5, timeout=10)
        self.assertEqual([r["path"] for r in self.service.requests() if carries_demo_cookie(r)],
                         [])
        # Out of the runtime's folders before it started, and soon off the disk.
        self.assertEqual(files_holding([workdir / "cef/cache", workdir / "cef/cookies"], [storage]), [])
        wait_until(lambda: not files_holding([workdir], [storage]), 20,
                   message="the stored item removed from the disk")


class SubprocessRoleTest(KelvoraTestCase):

    def test_subprocess_switch_typed_by_hand_ends_at_once_with_one_line(self):
        # The runtime starts its subprocesses itself, with channels a hand-typed command lacks.
        for kind in ("renderer", "utility", "zygote", "gpu-process"):
            with self.subTest(kind=kind):
                workdir = self.tempdir()
                prepare_old_run(workdir)
                program = self.start(workdir, args=(f"--type={kind}",))
                status = program.wait_exit(5)
                self.assertGreater(status, 0, "not ended by an exit status of its own")
                self.assertEqual(len(program.stderr().splitlines()), 1, program.output_tail())
                self.assertEqual(program.windows(), [])
                self.assertEqual(old_run_leftovers(workdir), PLANTED)
                self.assertEqual(swept_trees(workdir), [])
                self.assertTrue((workdir / "cef/User Data/keep.txt").exists())
                program.stop()


def as_nobody(case):
    """A wrapper that starts the program as an ordinary user, for whom the sandbox is on."""
    binary = case.tempdir() / "as-nobody"
    binary.write_text('#!/bin/sh\nexec setpriv --reuid=nobody --regid=nogroup --clear-groups '
                      f'"{program_path()}" "$@"\n')
    binary.chmod(0o755)
    return binary


class CommandLineTest(KelvoraTestCase):
    """The program's own options, and the switches it refuses, end the start before anything else:
    no window, no runtime, and the old run's folders left for the next start."""

    def start_and_end(self, *args, as_user=False):
        workdir = self.tempdir()
        prepare_old_run(workdir)
        program = self.start(workdir, args=args, binary=as_nobody(self) if as_user else None)
        status = program.wait_exit(10)
        self.assertEqual(program.windows(), [])
        self.assertEqual(old_run_leftovers(workdir), PLANTED)
        self.assertEqual(swept_trees(workdir), [])
        self.assertEqual(program.survivors(), [])
        return status, program.stdout(), program.stderr()

    def test_help_and_unknown_options(self):
        usage = ["Usage: kelvora [--help | --version]", "--version", "Chromium", str(SETTINGS_FILE)]
        unknown = "; its own are --help, -h and --version, and the browser runtime's switches begin with --\n"
        cases = [("--help", 0, usage, ""), ("-h", 0, usage, ""),
                 ("-x", 2, [], 'kelvora: unknown option "-x"' + unknown),
                 ("-remote-debugging-port=9222", 2, [],
                  'kelvora: unknown option "-remote-debugging-port=9222"' + unknown)]
        for arg, expected, parts, err in cases:
            with self.subTest(arg):
                status, stdout, stderr = self.start_and_end(arg)
                self.assertEqual(status, expected, stderr)
                for part in parts:
                    self.assertIn(part, stdout)
                self.assertEqual(stderr, err)

    def test_switches_that_open_the_session_are_refused(self):
        cases = [("--remote-debugging-port=9222", False), ("--remote-debugging-address=0.0.0.0", False),
                 ("--remote-debugging-pipe", False), ("--ignore-certificate-errors", False),
                 ("--ignore-certificate-errors-spki-list=AAAA", False),
                 ("--renderer-cmd-prefix=/bin/true", False), ("--utility-cmd-prefix=/bin/true", False),
                 ("--gpu-launcher=/bin/true", False), ("--disable-web-security", False),
                 # The sandbox is off for root anyway; for anyone else these would turn it off.
                 ("--no-sandbox", True), ("--disable-seccomp-filter-sandbox", True),
                 ("--disable-namespace-sandbox", True)]
        for arg, as_user in cases:
            with self.subTest(arg):
                status, _, stderr = self.start_and_end(arg, as_user=as_user)
                self.assertEqual(status, 2, stderr)
                self.assertEqual(len(stderr.splitlines()), 1, stderr)
                self.assertTrue(stderr.startswith(f"kelvora: {arg.split('=')[0]} is refused: it "), stderr)

    def test_switches_passed_on_still_work(self):
        # --host-resolver-rules maps the service's host onto the demo service, as every test relies
        # on; --no-sandbox changes nothing for root, whose runtime has no sandbox anyway.
        program = self.start(args=("--no-sandbox",) if os.geteuid() == 0 else ())
        program.wait_for_beacon("qrLogin")
        program.wait_for_window()


def under_seccomp_filter(pid):
    try:
        return re.search(r"^Seccomp:\s*2$", Path(f"/proc/{pid}/status").read_text(), re.M) is not None
    except OSError:  # ended meanwhile
        return False


class SandboxTest(KelvoraTestCase):

    @unittest.skipUnless(os.geteuid() == 0, "needs root to start the program as another user")
    def test_the_environment_cannot_turn_an_ordinary_users_sandbox_off(self):
        workdir, home = self.tempdir(), self.tempdir()
        for folder in (workdir, home):
            shutil.chown(folder, "nobody", "nogroup")
        # The test kit sets QTWEBENGINE_DISABLE_SANDBOX=1 for root's runs; the program must drop it.
        program = self.start(workdir, binary=as_nobody(self), home=home,
                             extra_env={"QTWEBENGINE_DISABLE_SANDBOX": "1"})
        program.wait_for_beacon("qrLogin")
        # Renderers are forked from the zygote and keep its command line; the one under seccomp's
        # filter is the sandboxed renderer.
        filtered = [pid for pid in process_tree(program.proc.pid) if under_seccomp_filter(pid)]
        self.assertTrue(filtered, "no process of the program runs under seccomp's filter")


class QuietTest(KelvoraTestCase):

    def test_an_unwritable_working_folder_leaves_standard_error_quiet(self):
        # Read-only for root too: a read-only bind mount of the folder, in a mount namespace of its own.
        workdir = self.tempdir()
        wrapper = self.tempdir() / "read-only-folder"
        wrapper.write_text(
            '#!/bin/sh\nexec unshare --mount --propagation private /bin/sh -c \''
            'mount --bind "$PWD" "$PWD" && mount -o remount,bind,ro "$PWD" && cd "$PWD" && exec "$0" "$@"\' '
            f'"{program_path()}" "$@"\n')
        wrapper.chmod(0o755)
        program = self.start(workdir, binary=wrapper)
        program.wait_for_window()
        program.wait_for_beacon("qrLogin")
        time.sleep(2)  # the cache's and the cookie store's attempts at the folder are made by now
        expected = ["kelvora: running as root, so Chromium's sandbox is off"] if os.geteuid() == 0 else []
        self.assertEqual(program.stderr().splitlines(), expected)
        self.assertFalse((workdir / "cef").exists())


class MissingRuntimeFilesTest(KelvoraTestCase):

    def program_copy_without(self, part):
        """The program's folder, linked file by file, with the program itself a real copy
        (it finds its folder from its own path) and `part` removed."""
        folder = self.tempdir() / "bin"
        subprocess.run(["cp", "-as", str(program_path().parent), str(folder)], check=True)
        binary = folder / program_path().name
        binary.unlink()
        shutil.copy2(program_path(), binary)
        target = folder / part
        self.assertTrue(target.exists(), f"the program's folder has no {part} to remove")
        if target.is_dir():
            shutil.rmtree(target)
        else:
            target.unlink()
        return binary

    def test_missing_files_stop_start_up_with_a_message(self):
        cases = [("cef/locales", "CEF locale files missing !"),
                 ("qtwebengine_resources.pak", "CEF resources missing !")]
        for part, heading in cases:
            with self.subTest(missing=part):
                binary = self.program_copy_without(part)
                program = self.start(binary=binary)
                boxes, mains = program.answer_boxes_until_exit()
                status = program.wait_exit(5)
                self.assertNotEqual(status, 0, program.output_tail())
                self.assertIn(heading, program.stderr())
                self.assertRegex(program.stderr(), r"\nTo repair: sudo apt-get install --reinstall "
                                                   r"kelvora libqt6webenginecore6\S* ")
                # It names the folder it found from its own path, not the original's.
                self.assertIn(f"{binary.parent}/", program.stderr())
                self.assertTrue(boxes, "no message box was shown")
                self.assertEqual(set(boxes.values()), {"Kelvora"}, "titled for the program")
                self.assertEqual(mains, set(), "a main window appeared")


class CloseTest(KelvoraTestCase):

    def test_stopping_the_program_leaves_other_processes_in_its_folder_alone(self):
        workdir = self.tempdir()
        bystander = subprocess.Popen(["sleep", "60"], cwd=workdir)
        self.addCleanup(bystander.kill)
        program, _ = self.start_signed_out(workdir)
        self.assertNotIn(bystander.pid, program.process_tree())
        program.stop()
        self.assertIsNone(bystander.poll(), "a process that is not the program's was ended")

    def test_closing_the_window_ends_every_process_with_status_zero(self):
        program, wid = self.start_signed_out()
        self.assertGreater(len(program.process_tree()), 1, "no runtime subprocess was seen")
        program.close(program.wait_for_window())
        self.assertEqual(program.wait_exit(10), 0, program.output_tail())
        wait_until(lambda: not program.survivors(), 5,
                   message="every process of the program to end")


if __name__ == "__main__":
    unittest.main()
