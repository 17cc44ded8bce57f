"""The Debian package the build made, found and unpacked for the tests that look into it."""

import os
import subprocess
from pathlib import Path


def package_file():
    """The one .deb in the folder that the test building it left it in."""
    folder = Path(os.environ["KELVORA_DEB_DIR"])
    debs = sorted(folder.glob("*.deb"))
    if len(debs) != 1:
        raise AssertionError(f"expected one package in {folder}, found {[d.name for d in debs]}")
    return debs[0]


def field(deb, name):
    return subprocess.run(["dpkg-deb", "--field", str(deb), name], check=True,
                          capture_output=True, text=True).stdout.strip()


def paths(deb):
    """Every path the package installs, as an absolute path, folders included."""
    listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", str(deb)], check=True,
                             capture_output=True).stdout
    names = subprocess.run(["tar", "-t"], input=listing, check=True,
                           capture_output=True).stdout.decode().split("\n")
    return [Path("/", name.removeprefix("./")) for name in names if name.strip("./")]


def depends(deb):
    """Names of the packages in Depends, alternatives included."""
    names = set()
    for entry in field(deb, "Depends").split(","):
        for alternative in entry.split("|"):
            names.add(alternative.split("(")[0].strip().split(":")[0])
    return names


def owners(paths):
    """The Debian packages that own `paths` on this system. dpkg knows each file only by the name
    its package shipped, under /usr or not, so both names that /usr-merged folders give it count."""
    names = {str(p): {str(p), str(p).removeprefix("/usr") if str(p).startswith("/usr/")
                      else "/usr" + str(p)} for p in paths}
    done = subprocess.run(["dpkg-query", "--search", *set().union(*names.values())],
                          capture_output=True, text=True)
    owner_of = {}
    for line in done.stdout.splitlines():
        packages, _, path = line.partition(": ")
        owner_of[path] = packages.split(":")[0]
    found = set()
    for path, candidates in names.items():
        known = [owner_of[name] for name in candidates if name in owner_of]
        if not known:
            raise AssertionError(f"no package owns {path}")
        found.add(known[0])
    return found
