#!/usr/bin/env python3
"""The distance of a run's velocities from a reference run's.

  listing_velocities.py LISTING REFERENCE_LISTING

Reads the tables of nodal velocities in each direction of every step from
both listings (five significant digits) and prints the largest difference
over all steps, nodes and directions, the reference's largest velocity over
all steps, and their ratio.  A run that stopped early is compared over the
steps it listed.  Prints "-" when either listing has no table.
"""
import re
import sys


def velocities(path):
    """The velocity tables of each step: a list of {(direction, node): value},
    a new step starting at each table of direction 1."""
    steps, direction = [], None
    with open(path, errors="replace") as f:
        for line in f:
            m = re.search(r"V E L O C I T I E S\s+I N\s+D I R E C T I O N\s+X\s+(\d)", line)
            if m:
                direction = int(m.group(1))
                if direction == 1 or not steps:
                    steps.append({})
                continue
            if direction is None:
                continue
            pairs = re.findall(r"(\d+)\s*(-?\d\.\d+D[+-]\d\d)", line)
            if not pairs and line.strip() and not line.lstrip().startswith(("NODE", "No.")):
                direction = None
                continue
            for n, v in pairs:
                steps[-1][(direction, int(n))] = float(v.replace("D", "E"))
    return steps


def main(argv):
    a, b = velocities(argv[1]), velocities(argv[2])
    if not a or not b:
        print("- - -")
        return
    largest = max(abs(v) for step in b for v in step.values())
    dist = max(abs(sa.get(k, 0.0) - v) for sa, sb in zip(a, b) for k, v in sb.items())
    print(f"{dist:.3e} {largest:.3e} {dist / largest if largest else 0.0:.3e}")


if __name__ == "__main__":
    main(sys.argv)
