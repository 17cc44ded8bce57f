"""Plain-text helpers of the reports: aligned tables, the machine and its load."""

import os
import platform
from pathlib import Path


def aligned(rows):
    """Lines of a table: the first column left-aligned, the others right-aligned."""
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    return ["  ".join(cell.ljust(w) if i == 0 else cell.rjust(w)
                      for i, (cell, w) in enumerate(zip(row, widths))).rstrip() for row in rows]


def load_average():
    """The 1, 5 and 15 minute load averages, as the reports quote them."""
    return " ".join(f"{v:.2f}" for v in os.getloadavg())


def machine():
    """The machine, as the chart and the README name it: its processor, cores and system."""
    model = next((line.partition(":")[2].strip() for line in
                  Path("/proc/cpuinfo").read_text().splitlines()
                  if line.startswith("model name")), platform.processor())
    return f"{model}, {os.cpu_count()} CPUs, {platform.system()} {platform.release()}"
