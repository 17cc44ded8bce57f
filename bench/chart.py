#!/usr/bin/env python3
"""The chart of the last start-up and reaction benchmarks: reads their JSON files and writes an
SVG (or a PNG, by the name) beside them."""

import argparse
import json
import sys
from pathlib import Path

from lib.chart import draw


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--results", type=Path, required=True, help="startup.py's JSON file")
    parser.add_argument("--reactions", type=Path, help="reactions.py's JSON file, if any")
    parser.add_argument("--out", type=Path,
                        help="the chart (default: chart.svg beside --results)")
    args = parser.parse_args()
    args.out = args.out or args.results.parent / "chart.svg"
    return args


def main():
    args = parse_args()
    startup = json.loads(args.results.read_text())
    reactions = json.loads(args.reactions.read_text()) \
        if args.reactions and args.reactions.exists() else None
    draw(args.out, startup, reactions)
    print(f"Chart: {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
