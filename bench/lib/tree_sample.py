"""The soak's samples of the program's process tree: memory and descriptors in all and by role
(browser, zygote, renderer, utility:<sub-type>), and the browser process's heap as glibc sees it."""

import re
import subprocess
import tempfile
from pathlib import Path

from .kit import command_line, open_fds, private_kib, stat


def role(pid, browser_pid):
    """browser for the program itself, else Chromium's --type= (utility with its sub-type)."""
    if pid == browser_pid:
        return "browser"
    argv = command_line(pid)
    if not argv:
        return "gone"
    switches = dict(arg[2:].partition("=")[::2] for arg in argv if arg.startswith("--"))
    kind = switches.get("type")
    if kind is None:
        return Path(argv[0]).name or "unknown"
    if kind == "zygote":
        # What a zygote forks keeps the zygote's command line: here, the renderers.
        info = stat(pid)
        if not info or info.ppid != browser_pid:
            return "renderer"
        return "zygote (no sandbox)" if "no-zygote-sandbox" in switches else "zygote"
    if kind == "utility" and "utility-sub-type" in switches:
        return f"utility:{switches['utility-sub-type']}"
    return kind


def tree_sample(program):
    """Memory (KiB), descriptors and processes of the tree, in all and by role."""
    pids = program.process_tree()
    private = {pid: private_kib(pid) for pid in pids}
    sample = dict(uss_kib=sum(sum(p) for p in private.values()),
                  dirty_kib=sum(p[1] for p in private.values()),
                  fds=sum(map(open_fds, pids)), processes=len(pids), roles={})
    for pid in pids:
        name = role(pid, program.proc.pid)
        sample["roles"][name] = sample["roles"].get(name, 0) + 1
        for key, kib in (("uss_kib", sum(private[pid])), ("dirty_kib", private[pid][1])):
            sample[f"{key}:{name}"] = sample.get(f"{key}:{name}", 0) + kib
    return sample


def malloc_info(pid):
    """The browser process's glibc heap in KiB: dict(in_use, freed, mapped), from malloc_info()
    called through gdb; or a dict(error=...) when that cannot be done."""
    with tempfile.NamedTemporaryFile(prefix="kelvora-malloc-", suffix=".xml") as out:
        try:
            done = subprocess.run(
                ["gdb", "-p", str(pid), "-batch", "-nx",
                 "-ex", f'call (void *) fopen("{out.name}", "w")',
                 "-ex", "call (int) malloc_info(0, $1)", "-ex", "call (int) fclose($1)"],
                capture_output=True, text=True, timeout=120)
        except (OSError, subprocess.TimeoutExpired) as e:
            return {"error": str(e)}
        xml = Path(out.name).read_text()
    # The totals over all arenas follow the last arena's </heap>.
    totals = xml.rpartition("</heap>")[2]
    found = {f"{kind}:{what}": int(size) for kind, what, size in
             re.findall(r'<(total|system) type="(\w+)"[^>]*size="(\d+)"', totals)}
    if "system:current" not in found:
        return {"error": f"gdb gave no allocator figures ({done.returncode}): "
                         f"{done.stderr.strip()[-200:]}"}
    freed = found.get("total:fast", 0) + found.get("total:rest", 0)
    return {"in_use": (found["system:current"] - freed) // 1024, "freed": freed // 1024,
            "mapped": found.get("total:mmap", 0) // 1024}
