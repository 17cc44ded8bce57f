"""What the built Debian package holds, checked with Debian's and freedesktop's own tools."""

import configparser
import gzip
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

from package import depends, field, owners, package_file

PROGRAM_DIR = Path("/usr/lib/kelvora")
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
REPO = Path(__file__).resolve().parents[2]
BUILT_PROGRAM = Path(os.environ.get("KELVORA_BIN", REPO / "build/bin/kelvora"))


def run(args):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, timeout=120)


def png_size(path):
    data = path.read_bytes()[:24]
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">II", data[16:24])


def links_below(folder):
    """{path relative to folder: target} of every symbolic link below folder."""
    return {p.relative_to(folder): os.readlink(p) for p in folder.rglob("*") if p.is_symlink()}


class PackageTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.deb = package_file()
        cls.tree = Path(tempfile.mkdtemp(prefix="kelvora-deb-"))
        cls.addClassCleanup(shutil.rmtree, cls.tree)
        subprocess.run(["dpkg-deb", "--extract", str(cls.deb), str(cls.tree)], check=True)

    def installed(self, path):
        return self.tree / Path(path).relative_to("/")

    def test_lintian_reports_no_error(self):
        done = run(["lintian", "--fail-on", "error", "--info", self.deb])
        print(done.stdout, end="")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        # Mended, or overridden with the reason.
        for tag in ("package-contains-empty-directory", "desktop-entry-lacks-keywords-entry"):
            self.assertNotIn(tag, done.stdout)

    def test_program_is_hardened(self):
        # Debian 12's C start files carry no control-flow marks, so no program linked there can
        # have them; everything else hardening-check looks for is required.
        done = run(["hardening-check", "--nocfprotection", self.installed(PROGRAM_DIR / "kelvora")])
        print(done.stdout, end="")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_program_folder_links_what_the_build_links(self):
        packaged = links_below(self.installed(PROGRAM_DIR))
        built = links_below(BUILT_PROGRAM.parent)
        self.assertEqual(sorted(packaged), sorted(built))
        for name, target in packaged.items():
            self.assertFalse(os.path.isabs(target), f"{name} -> {target}")
            installed = os.path.normpath(PROGRAM_DIR / name.parent / target)
            self.assertEqual(os.path.realpath(installed),
                             os.path.realpath(BUILT_PROGRAM.parent / name), name)

    def test_dependencies_name_the_packages_of_what_the_program_uses(self):
        program = self.installed(PROGRAM_DIR / "kelvora")
        needed = re.findall(r"\(NEEDED\).*\[(.+)\]", run(["readelf", "-d", program]).stdout)
        resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", run(["ldd", BUILT_PROGRAM]).stdout,
                                   re.M))
        used = [resolved[name] for name in needed]
        used += [os.path.realpath(BUILT_PROGRAM.parent / name)
                 for name in links_below(self.installed(PROGRAM_DIR))]
        self.assertLessEqual(owners(os.path.realpath(path) for path in used), depends(self.deb))

    def valid_desktop_entry(self, entry):
        """The keys of a desktop entry file that freedesktop's validator passes without a word."""
        done = run(["desktop-file-validate", entry])
        self.assertEqual((done.returncode, done.stdout), (0, ""), done.stderr)
        keys = configparser.ConfigParser(interpolation=None)
        keys.optionxform = str
        keys.read(entry)
        return keys["Desktop Entry"]

    def test_menu_entry(self):
        entry = self.installed("/usr/share/applications/kelvora.desktop")
        desktop = self.valid_desktop_entry(entry)
        self.assertEqual((desktop["Name"], desktop["Icon"], desktop["Categories"]),
                         ("Kelvora", "kelvora", "Education;"))
        self.assertIn("classroom;", desktop["Keywords"])
        self.assertNotEqual(desktop.get("Terminal", "false"), "true")
        command = desktop["Exec"].split()[0]
        self.assertTrue(os.access(self.installed(f"/usr/bin/{command}"), os.X_OK), command)

    def test_questions_default_to_the_built_in_address_and_no_autostart(self):
        control = Path(tempfile.mkdtemp(prefix="kelvora-control-"))
        self.addCleanup(shutil.rmtree, control)
        subprocess.run(["dpkg-deb", "--control", str(self.deb), str(control)], check=True)
        templates = {}
        for stanza in (control / "templates").read_text().split("\n\n"):
            keys = dict(line.split(": ", 1) for line in stanza.splitlines() if ": " in line and
                        not line.startswith(" "))
            templates[keys["Template"]] = keys
        settings = self.installed(PROGRAM_DIR / "kelvora-settings")
        built_in = run([settings, "get", "ServiceBaseAddress", control / "no-such-file"]).stdout.strip()
        self.assertEqual(built_in, os.environ.get("KELVORA_SERVICE_BASE_ADDRESS", built_in))
        self.assertEqual((templates["kelvora/service-address"]["Type"],
                          templates["kelvora/service-address"]["Default"]), ("string", built_in))
        self.assertEqual((templates["kelvora/autostart"]["Type"],
                          templates["kelvora/autostart"]["Default"]), ("boolean", "false"))
        for script in ("config", "postinst", "postrm"):
            self.assertTrue(os.access(control / script, os.X_OK), script)

    def test_autostart_entry_starts_the_launcher(self):
        entry = self.installed("/usr/share/kelvora/kelvora-autostart.desktop")
        desktop = self.valid_desktop_entry(entry)
        # TryExec keeps a removed, not purged, package's entry from starting anything.
        self.assertEqual((desktop["Exec"], desktop["TryExec"]), ("kelvora", "kelvora"))
        self.assertTrue(os.access(self.installed("/usr/bin/kelvora"), os.X_OK))

    def test_metainfo(self):
        [metainfo] = self.installed("/usr/share/metainfo").glob("*.metainfo.xml")
        done = run(["appstreamcli", "validate", "--no-net", metainfo])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        component = ET.parse(metainfo).getroot()
        self.assertEqual(metainfo.name, component.findtext("id") + ".metainfo.xml")
        launchable = component.findtext("launchable[@type='desktop-id']")
        self.assertTrue(self.installed(f"/usr/share/applications/{launchable}").is_file())

    def test_icons_at_every_size(self):
        hicolor = self.installed("/usr/share/icons/hicolor")
        for size in ICON_SIZES:
            with self.subTest(size=size):
                self.assertEqual(png_size(hicolor / f"{size}x{size}/apps/kelvora.png"),
                                 (size, size))
        svg = ET.parse(hicolor / "scalable/apps/kelvora.svg").getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")

    def test_one_version_in_package_changelog_and_metainfo(self):
        version = field(self.deb, "Version")
        changelog = gzip.decompress(
            self.installed("/usr/share/doc/kelvora/changelog.gz").read_bytes()).decode()
        self.assertEqual(re.match(r"kelvora \((.+?)\)", changelog).group(1), version)
        [metainfo] = self.installed("/usr/share/metainfo").glob("*.metainfo.xml")
        release = ET.parse(metainfo).getroot().find("releases/release")
        self.assertEqual(release.get("version"), version)


if __name__ == "__main__":
    unittest.main()
