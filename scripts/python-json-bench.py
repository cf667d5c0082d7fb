#!/usr/bin/env python3
"""Times Python's json module on a system file, for comparison with our reader and writer.

    scripts/python-json-bench.py FILE [--repeat N]

load: json.load of the file; save: json.dump(indent=2) into a file beside it. Prints one line
per operation with the best of N runs (default 5) in CPU seconds, wall seconds and MB/s (of the
input file's size, CPU time), e.g. "load cpu_s=0.412 wall_s=0.415 mb_s=77.9".
"""
import argparse
import json
import os
import sys
import time


def best_of(repeat, action):
    best_cpu = best_wall = float("inf")
    for _ in range(repeat):
        cpu, wall = time.process_time(), time.perf_counter()
        action()
        best_cpu = min(best_cpu, time.process_time() - cpu)
        best_wall = min(best_wall, time.perf_counter() - wall)
    return best_cpu, best_wall


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()

    size = os.path.getsize(args.file)
    target = args.file + ".python-saved"

    def load():
        with open(args.file, encoding="utf-8") as stream:
            return json.load(stream)

    document = load()

    def save():
        with open(target, "w", encoding="utf-8") as stream:
            json.dump(document, stream, indent=2)

    try:
        for name, action in (("load", load), ("save", save)):
            cpu, wall = best_of(args.repeat, action)
            print(f"{name} cpu_s={cpu:.4f} wall_s={wall:.4f} mb_s={size / cpu / 1e6:.1f}")
    finally:
        if os.path.exists(target):
            os.remove(target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
