#!/usr/bin/env python3
"""Writes an input deck of a steady channel flow for the whole-run benchmark.

  make_channel_deck.py hex NX NY NZ [--sparse] > deck.dat   8-node hexahedra, flow along z
  make_channel_deck.py quad9 NX NY [--sparse]  > deck.dat   9-node quadrilaterals, flow along x
  make_channel_deck.py cavity N [--sparse]     > deck.dat   lid-driven cavity, N x N 9-node
                                                            quadrilaterals, mixed formulation
  make_channel_deck.py kovasznay NX NY [--sparse] > deck.dat  Kovasznay flow at Re 40, NX x NY
                                                            9-node quadrilaterals, mixed
  --free: a free-format deck (INDFOR = 1), every card a list of its values, for
  meshes whose node numbers pass the five columns of the 9-node element cards
  --steps K --dt DT: a transient run instead of the steady one (NSTAC = 0),
  K Crank-Nicolson steps (IALFA = 2) of DT from rest, the results written at
  the last step only

The inlet has a prescribed axial velocity (time function 1, constant), the
walls have zero velocity, the outlet is free.  The penalty formulation is used
(IPENAL = 1), so the unknowns are the velocities; the transport fields are
fixed, so the second pass of a step has no equations.

The cavity is the unit square with the lid (y = 1) moving at speed 1 and the
other walls at rest, Reynolds number 100; it uses the mixed formulation
(IPENAL = 0): the pressure is an unknown at the element corners, fixed at the
lower left corner.  Its Newton iterations stop at a relative change of 1e-6.
"""
import math
import sys

FREE = False  # --free: every card a list of its values, separated by blanks
STEPS = 0     # --steps K: K Crank-Nicolson steps; 0: one steady step
DT = 1.0      # --dt DT: their time step


def card_i(fmt_widths, values):
    if FREE:
        return " ".join(str(v) for v in values)
    return "".join(f"{v:{w}d}" for w, v in zip(fmt_widths, values))


def real(v, layout):
    """A real in its fixed field, or as a free value."""
    return f"{v:.10g}" if FREE else f"{v:{layout}}"


def cat(*parts):
    """The fields of one card: side by side, or separated by blanks."""
    return (" " if FREE else "").join(parts)


def header(np_, sparse, title, ipenal=1, maxit=8, epstr=0.0):
    steady = STEPS == 0
    out = [title[:80] if steady else f"{title} TRANSIENT"[:80]]
    out.append(f"{1 if FREE else 2:5d}")                           # card-format card
    # basic: NP NGET NMATT NSTAC NPER NPRINT INDFL IPENAL IALE IBOUND IVTK
    out.append(cat(card_i([10], [np_]),
                   card_i([5] * 10, [1, 1, 1 if steady else 0, 1, 0 if steady else STEPS, 1,
                                     ipenal, 0, 0, 0])))
    # control: IALFA INDSC IFORM MAXIT EPSTA EPSTR METOD MBAND IFACT1 ISYMSK ISPARS
    out.append(cat(card_i([5] * 4, [1 if steady else 2, 0, 0, maxit]), real(0.0, "10.2f"),
                   real(epstr, "10.2E") if epstr else real(0.0, "10.2f"),
                   card_i([5] * 5, [1, 0, 0, 0, 1 if sparse else 0])))
    out.append(card_i([5, 5], [1, 0]))                            # restart: IREST INIUNV
    # one period: one step, or STEPS steps of DT
    out.append(cat(card_i([5], [1 if steady else STEPS]), real(1.0 if steady else DT, "10.3E")))
    return out


def tail(ndim, net, penalt, prescribed, elements, netip, ami=0.01):
    out = [card_i([5, 10, 5, 5, 5], [netip, net, 0, 0, 0])]
    out.append(cat(card_i([5, 5, 5], [1, 1, ndim]), real(penalt, "10.3E")))
    out.extend(elements)
    out.append(cat(real(1.0, "10.2f"), card_i([5, 5], [0, 0])))  # DENS INDAMI INDLDL
    out.append(cat(*(real(v, "10.2E") for v in (0.0, 0.0, 0.0, ami, 0.0, 0.0))))
    out.append(card_i([5, 5], [len(prescribed), 0]))              # NUMZAD NUMST
    out.extend(prescribed)
    out.append(cat(*(real(0.0, "10.3f") for _ in range(5))))     # initial values
    out.append(card_i([5, 5], [1, 2]))                            # NTABFT MAXTFT
    out.append(card_i([5, 5], [1, 2]))
    out.append(cat(real(0.0, "10.3E"), real(1.0, "10.3E")))
    out.append(cat(real(1.0e6, "10.3E"), real(1.0, "10.3E")))
    out.append("STOP")
    return out


def node_card(n, codes, x, y, z):
    return f"{n} " + " ".join(str(c) for c in codes) + f" {x:.6f} {y:.6f} {z:.6f}"


def hex_deck(nx, ny, nz, sparse):
    lx, ly, lz = 1.0, 1.0, 2.0
    nid = lambda i, j, k: 1 + i + (nx + 1) * (j + (ny + 1) * k)
    nodes, prescribed = [], []
    for k in range(nz + 1):
        for j in range(ny + 1):
            for i in range(nx + 1):
                wall = i in (0, nx) or j in (0, ny)
                inlet = k == 0
                fixed = 1 if (wall or inlet) else 0
                codes = [fixed, fixed, fixed, 1, 1] + [1] * 6
                n = nid(i, j, k)
                nodes.append(node_card(n, codes, lx * i / nx, ly * j / ny, lz * k / nz))
                if inlet and not wall:
                    prescribed.append(f"{n} 3 1 1.0")
    elements, e = [], 0
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                e += 1
                # top face (t = +1) at k+1, counter-clockwise from (+1,+1)
                top = [nid(i + 1, j + 1, k + 1), nid(i, j + 1, k + 1), nid(i, j, k + 1), nid(i + 1, j, k + 1)]
                bot = [nid(i + 1, j + 1, k), nid(i, j + 1, k), nid(i, j, k), nid(i + 1, j, k)]
                wall = 2 if (i in (0, nx - 1) or j in (0, ny - 1)) else 1
                elements.append(card_i([10] * 10, [e] + top + bot + [wall]))
    np_ = (nx + 1) * (ny + 1) * (nz + 1)
    return (header(np_, sparse, f"HEXAHEDRAL CHANNEL {nx}x{ny}x{nz}") + nodes +
            tail(8, e, 1.0e6, prescribed, elements, 3))


def quad9_deck(nx, ny, sparse):
    lx, ly = 4.0, 1.0
    mx, my = 2 * nx + 1, 2 * ny + 1
    nid = lambda i, j: 1 + i + mx * j
    nodes, prescribed = [], []
    for j in range(my):
        for i in range(mx):
            wall = j in (0, my - 1)
            inlet = i == 0
            fixed = 1 if (wall or inlet) else 0
            codes = [fixed, fixed, 1, 1, 1] + [1] * 6
            n = nid(i, j)
            nodes.append(node_card(n, codes, lx * i / (mx - 1), ly * j / (my - 1), 0.0))
            if inlet and not wall:
                y = j / (my - 1)
                prescribed.append(f"{n} 1 1 {6.0 * y * (1.0 - y):.6f}")
    elements, e = quad9_elements(nx, ny, nid)
    return (header(mx * my, sparse, f"NINE-NODE CHANNEL {nx}x{ny}") + nodes +
            tail(9, e, 1.0e6, prescribed, elements, 2))


def quad9_elements(nx, ny, nid):
    """The element cards of NX x NY 9-node quadrilaterals on the grid of
    nodes nid(i, j), i < 2 NX + 1, j < 2 NY + 1; returns them and their count."""
    elements, e = [], 0
    for j in range(ny):
        for i in range(nx):
            e += 1
            a, b = 2 * i, 2 * j
            n = [nid(a + 2, b + 2), nid(a, b + 2), nid(a, b), nid(a + 2, b),
                 nid(a + 1, b + 2), nid(a, b + 1), nid(a + 1, b), nid(a + 2, b + 1), nid(a + 1, b + 1)]
            elements.append(card_i([10] * 6, [e] + n[:4] + [n[4]]))
            elements.append(card_i([5] * 5, n[4:]))
    return elements, e


def cavity_deck(n, sparse):
    m = 2 * n + 1
    nid = lambda i, j: 1 + i + m * j
    nodes, prescribed = [], []
    for j in range(m):
        for i in range(m):
            wall = i in (0, m - 1) or j in (0, m - 1)
            fixed = 1 if wall else 0
            # the pressure lives at the element corners; one value is fixed
            corner = i % 2 == 0 and j % 2 == 0
            pfix = 0 if corner and (i, j) != (0, 0) else 1
            codes = [fixed, fixed, 1, pfix, 1] + [1] * 6
            k = nid(i, j)
            nodes.append(node_card(k, codes, i / (m - 1), j / (m - 1), 0.0))
            if j == m - 1 and 0 < i < m - 1:
                prescribed.append(f"{k} 1 1 1.0")
    elements, e = quad9_elements(n, n, nid)
    return (header(m * m, sparse, f"LID-DRIVEN CAVITY {n}x{n}", ipenal=0, maxit=20, epstr=1e-6) +
            nodes + tail(9, e, 0.0, prescribed, elements, 2))


def kovasznay_deck(nx, ny, sparse):
    """Kovasznay flow at Re 40 on [-0.5, 1] x [-0.5, 1.5], NX x NY 9-node
    quadrilaterals, mixed formulation: the exact velocity on the boundary,
    the pressure fixed at the lower left corner."""
    re = 40.0
    lam = 0.5 * re - math.sqrt(0.25 * re * re + 4.0 * math.pi * math.pi)
    mx, my = 2 * nx + 1, 2 * ny + 1
    nid = lambda i, j: 1 + i + mx * j
    nodes, prescribed = [], []
    for j in range(my):
        for i in range(mx):
            x, y = -0.5 + 1.5 * i / (mx - 1), -0.5 + 2.0 * j / (my - 1)
            edge = i in (0, mx - 1) or j in (0, my - 1)
            corner = i % 2 == 0 and j % 2 == 0
            pfix = 0 if corner and (i, j) != (0, 0) else 1
            codes = [1 if edge else 0, 1 if edge else 0, 1, pfix, 1] + [1] * 6
            k = nid(i, j)
            nodes.append(node_card(k, codes, x, y, 0.0))
            if edge:
                u = 1.0 - math.exp(lam * x) * math.cos(2.0 * math.pi * y)
                v = lam / (2.0 * math.pi) * math.exp(lam * x) * math.sin(2.0 * math.pi * y)
                prescribed.append(f"{k} 1 1 {u:.9f}")
                prescribed.append(f"{k} 2 1 {v:.9f}")
    elements, e = quad9_elements(nx, ny, nid)
    return (header(mx * my, sparse, f"KOVASZNAY FLOW RE 40 {nx}x{ny}", ipenal=0, maxit=20,
                   epstr=1e-6) + nodes + tail(9, e, 0.0, prescribed, elements, 2, ami=1.0 / re))


def main(argv):
    global FREE, STEPS, DT
    sparse = "--sparse" in argv
    FREE = "--free" in argv
    args = [a for a in argv[1:] if a not in ("--sparse", "--free")]
    for flag in ("--steps", "--dt"):
        if flag in args:
            at = args.index(flag)
            if at + 1 >= len(args):
                sys.exit(__doc__)
            if flag == "--steps":
                STEPS = int(args[at + 1])
            else:
                DT = float(args[at + 1])
            del args[at:at + 2]
    if args and args[0] == "hex" and len(args) == 4:
        lines = hex_deck(int(args[1]), int(args[2]), int(args[3]), sparse)
    elif args and args[0] == "quad9" and len(args) == 3:
        lines = quad9_deck(int(args[1]), int(args[2]), sparse)
    elif args and args[0] == "kovasznay" and len(args) == 3:
        lines = kovasznay_deck(int(args[1]), int(args[2]), sparse)
    elif args and args[0] == "cavity" and len(args) == 2:
        lines = cavity_deck(int(args[1]), sparse)
    else:
        sys.exit(__doc__)
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv)
