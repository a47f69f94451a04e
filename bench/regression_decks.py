#!/usr/bin/env python3
"""Writes the decks of the regression set (bench/regression.sh).

  regression_decks.py duct N UNITS PENALT [--sparse] [--tet]
      developed flow of blood along a square duct of N x N x N 8-node
      penalty bricks (or, with --tet, each brick cut into six 5-node
      tetrahedra in the mixed form, a node at each centre, as the gmsh
      importer writes them: PENALT is not used), driven by a body force
      along z, walls at rest, open ends;
      UNITS si (side 0.01 m, density 1050, viscosity 3.5e-3, force 0.1) or
      cgs (side 1 cm, density 1.05, viscosity 0.035, force 10)
  regression_decks.py casson N PENALT [--sparse]
      the CGS duct with the Casson viscosity (INDAMI = 1)
  regression_decks.py kovasznay NX NY RE AMI RATIO [--sparse]
      Kovasznay flow on [-0.5, 1] x [-0.5, 1.5], 4-node penalty elements,
      its exact velocity prescribed on the boundary, PENALT = RATIO x AMI
  regression_decks.py pipe NR NZ PENALT [R L] [--sparse]
      the axisymmetric penalty pipe (x the radius 0..R, y the axis 0..L;
      R 0.005 m and L 0.05 m unless given), SI blood, parabolic inflow of
      0.1 m/s, open outlet; with --force driven by a body force of 0.1
      along the axis instead, both ends open
  regression_decks.py twopiece KIND [--sparse] [--mband] [--force]
      two pieces of penalty elements (KIND quad or hex) that share no node;
      the second has no prescribed value (singular)
"""
import math
import sys


def fi(w, v):
    return f"{v:{w}d}"


def header(title, np_, sparse, maxit=30, epstr=1e-6, mband=0, ipenal=1):
    return [title[:80], fi(5, 2),
            fi(10, np_) + "".join(fi(5, v) for v in (1, 1, 1, 1, 0, 1, ipenal, 0, 0, 0)),
            "".join(fi(5, v) for v in (1, 0, 0, maxit)) + f"{0.0:10.2E}{epstr:10.2E}" +
            "".join(fi(5, v) for v in (1, mband, 0, 0, 1 if sparse else 0)),
            fi(5, 1) + fi(5, 0), fi(5, 1) + f"{1.0:10.3E}"]


def tail(netip, elements, ndim, penalt, dens, indami, force, ami, prescribed, indax=0):
    out = [fi(5, netip) + fi(10, len(elements)) + fi(5, indax) + fi(5, 0) + fi(5, 0),
           fi(5, 1) + fi(5, 1) + fi(5, ndim) + f"{penalt:10.3E}"]
    for e, nodes in enumerate(elements, 1):
        if ndim in (4, 8):
            out.append(fi(10, e) + "".join(fi(10, n) for n in nodes) + fi(10, 1 if netip == 2 else 0))
        else:
            out.append(fi(5, e) + "".join(fi(5, n) for n in nodes))
    out.append(f"{dens:10.2f}" + fi(5, indami) + fi(5, 0))
    out.append("".join(f"{v:10.3E}" for v in (force[0], force[1], force[2], ami, 0.0, 0.0)))
    out.append(fi(5, len(prescribed)) + fi(5, 0))
    out.extend(f"{n} {k} 1 {v:.12g}" for n, k, v in prescribed)
    out.append("".join(f"{0.0:10.3f}" for _ in range(5)))
    out += [fi(5, 1) + fi(5, 2), fi(5, 1) + fi(5, 2), f"{0.0:10.3E}{1.0:10.3E}",
            f"{1.0e6:10.3E}{1.0:10.3E}", "STOP"]
    return out


def node(n, fix, x, y, z, pressure=False):
    return f"{n} " + " ".join(str(int(f)) for f in fix) + (" 0" if pressure else " 1") + \
        " 1 1 1 1 1 1 1 " + f"{x:.12g} {y:.12g} {z:.12g}"


def brick_mesh(n, side, length, offset=0, x0=0.0):
    nid = lambda i, j, k: offset + 1 + i + (n + 1) * (j + (n + 1) * k)
    xyz = {}
    for k in range(n + 1):
        for j in range(n + 1):
            for i in range(n + 1):
                xyz[nid(i, j, k)] = (x0 + side * i / n, side * j / n, length * k / n)
    cells = []
    for k in range(n):
        for j in range(n):
            for i in range(n):
                top = [nid(i + 1, j + 1, k + 1), nid(i, j + 1, k + 1), nid(i, j, k + 1), nid(i + 1, j, k + 1)]
                bot = [nid(i + 1, j + 1, k), nid(i, j + 1, k), nid(i, j, k), nid(i + 1, j, k)]
                cells.append(top + bot)
    return xyz, cells


def volume(xyz, t):
    a, b, c, d = (xyz[n] for n in t)
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    w = [d[i] - a[i] for i in range(3)]
    return (u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
            u[2] * (v[0] * w[1] - v[1] * w[0]))


def tets_of(c, xyz):
    """Six tetrahedra of a brick given as top (4) + bottom (4) nodes, each
    oriented as the first (which the program takes as positive)."""
    t, b = c[:4], c[4:]
    v = {0: b[2], 1: b[3], 3: b[0], 2: b[1], 4: t[2], 5: t[3], 7: t[0], 6: t[1]}
    paths = [(1, 3), (1, 5), (2, 3), (2, 6), (4, 5), (4, 6)]
    out = []
    for p, q in paths:
        tet = [v[0], v[p], v[q], v[7]]
        if volume(xyz, tet) < 0:
            tet[1], tet[2] = tet[2], tet[1]
        out.append(tet)
    return out


def duct(n, units, penalt, sparse, tet=False, indami=0):
    side, dens, ami, fz = (0.01, 1050.0, 3.5e-3, 0.1) if units == "si" else (1.0, 1.05, 0.035, 10.0)
    xyz, cells = brick_mesh(n, side, side)
    corners = len(xyz)
    corner = set()
    elements = cells
    if tet:
        # A centre node for each tetrahedron; then every node numbered plane
        # by plane along z (y, then x, within a plane), so that the skyline
        # of the analysis stays narrow.
        elements = []
        for t in (t for c in cells for t in tets_of(c, xyz)):
            xyz[len(xyz) + 1] = tuple(sum(xyz[k][i] for k in t) / 4 for i in range(3))
            elements.append(t + [len(xyz)])
        order = sorted(xyz, key=lambda k: tuple(round(xyz[k][i], 12) for i in (2, 1, 0)))
        new = {old: i for i, old in enumerate(order, 1)}
        corner = {new[k] for k in range(1, corners + 1)}
        xyz = {new[k]: v for k, v in xyz.items()}
        elements = [[new[k] for k in e] for e in elements]
        penalt = 0.0
    nodes = []
    for k, (x, y, z) in sorted(xyz.items()):
        wall = x in (0.0, side) or y in (0.0, side)
        end = z in (0.0, side)
        nodes.append(node(k, (wall or end, wall or end, wall), x, y, z,
                          pressure=tet and k in corner))
    title = (f"{'CASSON ' if indami else ''}BLOOD DUCT {units.upper()} {n}^3 " +
             ("5-NODE TETRAHEDRA" if tet else f"PENALT {penalt:.1E}"))
    return (header(title, len(xyz), sparse, maxit=40 if indami else 30, ipenal=0 if tet else 1) +
            nodes + tail(3, elements, 5 if tet else 8, penalt, dens, indami, (0.0, 0.0, fz), ami,
                         []))


def kovasznay(nx, ny, re, ami, ratio, sparse):
    lam = 0.5 * re - math.sqrt(0.25 * re * re + 4 * math.pi ** 2)
    gx, gy = nx + 1, ny + 1
    nid = lambda i, j: 1 + i + gx * j
    nodes, pres = [], []
    for j in range(gy):
        for i in range(gx):
            x, y = -0.5 + 1.5 * i / nx, -0.5 + 2.0 * j / ny
            edge = i in (0, nx) or j in (0, ny)
            n = nid(i, j)
            nodes.append(node(n, (edge, edge, True), x, y, 0.0))
            if edge:
                u = 1 - math.exp(lam * x) * math.cos(2 * math.pi * y)
                v = lam / (2 * math.pi) * math.exp(lam * x) * math.sin(2 * math.pi * y)
                pres += [(n, 1, u)] if u != 0 else []
                pres += [(n, 2, v)] if v != 0 else []
    els = [[nid(i + 1, j + 1), nid(i, j + 1), nid(i, j), nid(i + 1, j)]
           for j in range(ny) for i in range(nx)]
    return (header(f"KOVASZNAY RE {re:g} RATIO {ratio:.1E}", gx * gy, sparse) + nodes +
            tail(2, els, 4, ratio * ami, re * ami, 0, (0, 0, 0), ami, pres))


def pipe(nr, nz, penalt, sparse, radius=0.005, length=0.05, driven=False):
    vmax = 0.0 if driven else 0.1
    gx, gy = nr + 1, nz + 1
    nid = lambda i, j: 1 + i + gx * j
    nodes, pres = [], []
    for j in range(gy):
        for i in range(gx):
            r, z = radius * i / nr, length * j / nz
            n = nid(i, j)
            wall, inlet, axis = i == nr, j == 0, i == 0
            end = driven and j in (0, nz)
            nodes.append(node(n, (wall or inlet or axis or end, wall or (inlet and not driven), True),
                              r, z, 0.0))
            if inlet and not wall and not driven:
                pres.append((n, 2, vmax * (1 - (r / radius) ** 2)))
    els = [[nid(i + 1, j + 1), nid(i, j + 1), nid(i, j), nid(i + 1, j)]
           for j in range(nz) for i in range(nr)]
    return (header(f"AXISYMMETRIC PIPE {nr}x{nz} PENALT {penalt:.1E}", gx * gy, sparse) + nodes +
            tail(2, els, 4, penalt, 1050.0, 0, (0, 0.1 if driven else 0, 0), 3.5e-3, pres,
                 indax=1))


def twopiece(kind, sparse, mband, force):
    g = (0.0, 1.0, 0.0) if force else (0.0, 0.0, 0.0)
    if kind == "hex":
        a, ca = brick_mesh(2, 1.0, 1.0)
        b, cb = brick_mesh(2, 1.0, 1.0, offset=len(a), x0=2.0)
        nodes = [node(k, (x in (0.0, 1.0),) * 3, x, y, z) for k, (x, y, z) in sorted(a.items())]
        nodes += [node(k, (False,) * 3, x, y, z) for k, (x, y, z) in sorted(b.items())]
        pres = [(k, 3, 1.0) for k, (x, y, z) in a.items() if x == 0.0]
        return (header("TWO PIECES OF BRICKS", len(a) + len(b), sparse, mband=mband) + nodes +
                tail(3, ca + cb, 8, 1e6, 1.0, 0, g, 1.0, pres))
    gx = 3
    nid = lambda i, j, o: o + 1 + i + gx * j
    nodes, pres, els = [], [], []
    for o, x0 in ((0, 0.0), (9, 3.0)):
        for j in range(3):
            for i in range(3):
                held = o == 0 and i in (0, 2)
                nodes.append(node(nid(i, j, o), (held, held, True), x0 + i, j, 0.0))
                if held and i == 0:
                    pres.append((nid(i, j, o), 1, 1.0))
        els += [[nid(i + 1, j + 1, o), nid(i, j + 1, o), nid(i, j, o), nid(i + 1, j, o)]
                for j in range(2) for i in range(2)]
    return (header("TWO PIECES OF QUADRILATERALS", 18, sparse, mband=mband) + nodes +
            tail(2, els, 4, 1e6, 1.0, 0, g, 1.0, pres))


def main(argv):
    flags = {a for a in argv[1:] if a.startswith("--")}
    a = [x for x in argv[1:] if not x.startswith("--")]
    sp = "--sparse" in flags
    if a[:1] == ["duct"]:
        lines = duct(int(a[1]), a[2], float(a[3]), sp, "--tet" in flags)
    elif a[:1] == ["casson"]:
        lines = duct(int(a[1]), "cgs", float(a[2]), sp, indami=1)
    elif a[:1] == ["kovasznay"]:
        lines = kovasznay(int(a[1]), int(a[2]), float(a[3]), float(a[4]), float(a[5]), sp)
    elif a[:1] == ["pipe"]:
        lines = pipe(int(a[1]), int(a[2]), float(a[3]), sp, *(float(x) for x in a[4:6]),
                     driven="--force" in flags)
    elif a[:1] == ["twopiece"]:
        lines = twopiece(a[1], sp, 1 if "--mband" in flags else 0, "--force" in flags)
    else:
        sys.exit(__doc__)
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv)
