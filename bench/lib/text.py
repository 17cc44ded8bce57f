"""Plain-text helpers of the reports: aligned tables and the machine's load."""

import os


def aligned(rows):
    """Lines of a table: the first column left-aligned, the others right-aligned."""
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    return ["  ".join(cell.ljust(w) if i == 0 else cell.rjust(w)
                      for i, (cell, w) in enumerate(zip(row, widths))).rstrip() for row in rows]


def load_average():
    """The 1, 5 and 15 minute load averages, as the reports quote them."""
    return " ".join(f"{v:.2f}" for v in os.getloadavg())
