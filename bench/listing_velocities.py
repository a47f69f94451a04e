#!/usr/bin/env python3
"""The distance of a run's velocities from a reference run's.

  listing_velocities.py LISTING REFERENCE_LISTING

Reads the last table of nodal velocities in each direction from both
listings (five significant digits) and prints the largest difference over
all nodes and directions, the reference's largest velocity, and their
ratio.  Prints "-" when either listing has no table.
"""
import re
import sys


def velocities(path):
    out, direction = {}, None
    with open(path, errors="replace") as f:
        for line in f:
            m = re.search(r"V E L O C I T I E S\s+I N\s+D I R E C T I O N\s+X\s+(\d)", line)
            if m:
                direction = int(m.group(1))
                continue
            if direction is None:
                continue
            pairs = re.findall(r"(\d+)\s*(-?\d\.\d+D[+-]\d\d)", line)
            if not pairs and line.strip() and not line.lstrip().startswith(("NODE", "No.")):
                direction = None
                continue
            for n, v in pairs:
                out[(direction, int(n))] = float(v.replace("D", "E"))
    return out


def main(argv):
    a, b = velocities(argv[1]), velocities(argv[2])
    if not a or not b:
        print("- - -")
        return
    largest = max(abs(v) for v in b.values())
    dist = max(abs(a.get(k, 0.0) - v) for k, v in b.items())
    print(f"{dist:.3e} {largest:.3e} {dist / largest if largest else 0.0:.3e}")


if __name__ == "__main__":
    main(sys.argv)
