#!/usr/bin/env python3
"""Writes the decks of the regression set (bench/regression.sh).

  regression_decks.py duct N UNITS PENALT [--ny NY] [--nz NZ] [options]
      developed flow of blood along a square duct of N x N x N 8-node
      penalty bricks (N x NY x NZ with --ny and --nz, the cross-section
      square whatever NY; or, with --tet, each brick cut
      into six 5-node tetrahedra in the mixed form, a node at each centre,
      as the gmsh importer writes them: PENALT is not used), driven by a
      body force along z, walls at rest, open ends; UNITS si (side 0.01 m,
      density 1050, viscosity 3.5e-3, force 0.1) or cgs (side 1 cm, density
      1.05, viscosity 0.035, force 10)
  regression_decks.py casson N PENALT [--nz NZ] [options]
      the CGS duct with the Casson viscosity (INDAMI = 1)
  regression_decks.py kovasznay NX NY RE AMI RATIO [options]
      Kovasznay flow on [-0.5, 1] x [-0.5, 1.5], 4-node penalty elements,
      its exact velocity prescribed on the boundary, PENALT = RATIO x AMI
  regression_decks.py pipe NR NZ PENALT [R L] [--force] [--cgs] [options]
      the axisymmetric penalty pipe (x the radius 0..R, y the axis 0..L;
      R 0.005 m and L 0.05 m unless given), SI blood (with --cgs, CGS blood
      in cm), parabolic inflow of 0.1 m/s (10 cm/s), open outlet; with
      --force driven by a body force of 0.1 (10) along the axis instead,
      both ends open
  regression_decks.py cavity N RE RATIO [options]
      the lid-driven cavity of N x N 4-node penalty elements, viscosity
      1 / RE, PENALT = RATIO x viscosity
  regression_decks.py tworegion KIND [options] [--force]
      two regions of penalty elements (KIND quad or hex) that share no node;
      the second has no prescribed value (singular)

Options: --sparse (ISPARS 1), --mband (MBAND 1), --ifact1 (IFACT1 1),
--maxit M, --epstr E; a transient with --steps S --dt DT (Crank-Nicolson,
or --ialfa 3 for theta 2/3); --pulse T [--amp A]: the body force pulses
as 1 + A sin(2 pi t / T) (A 0.5 unless given; the plane elements' buoyancy
term of a temperature prescribed at every node).
"""
import math
import sys


def fi(w, v):
    return f"{v:{w}d}"


class Run:
    """The solution switches of a deck: the solver path, the iterations and,
    for a transient (steps > 0), the theta scheme (ialfa 2 Crank-Nicolson),
    the step count and the step."""

    def __init__(self, flags, opts):
        self.sparse = "--sparse" in flags
        self.mband = 1 if "--mband" in flags else 0
        # --vtk: a VTK file of the results at every step (NPRINT 1, IVTK 1)
        self.vtk = 1 if "--vtk" in flags else 0
        self.ifact1 = 1 if "--ifact1" in flags else 0
        self.maxit = int(opts.get("--maxit", 0))
        self.epstr = float(opts.get("--epstr", 1e-6))
        self.steps = int(opts.get("--steps", 0))
        self.dt = float(opts.get("--dt", 1.0))
        self.ialfa = int(opts.get("--ialfa", 2 if self.steps else 1))
        self.pulse = float(opts.get("--pulse", 0.0))  # period of a pulsatile body force
        self.amp = float(opts.get("--amp", 0.5))  # its amplitude over its mean


def header(title, np_, run, maxit=30, ipenal=1):
    nstac = 0 if run.steps else 1
    return [title[:80], fi(5, 2),
            fi(10, np_) + "".join(fi(5, v) for v in (1, 1, nstac, 1, run.vtk, 1, ipenal, 0, 0, run.vtk)),
            "".join(fi(5, v) for v in (run.ialfa, 0, 0, run.maxit or maxit)) +
            f"{0.0:10.2E}{run.epstr:10.2E}" +
            "".join(fi(5, v) for v in (1, run.mband, run.ifact1, 0, 1 if run.sparse else 0)),
            fi(5, 1) + fi(5, 0), fi(5, max(run.steps, 1)) + f"{run.dt:10.3E}"]


def pulsatile(run, nodes):
    """A body force that pulses with the period run.pulse: the buoyancy term
    GUSM (1 - BETA (T - TETA0)) of a temperature prescribed at every node,
    T = -amp sin(2 pi t / period) by time function 2, with BETA 1."""
    if not run.pulse:
        return [], 0.0, []
    pts = [(run.pulse * i / 40, -run.amp * math.sin(2 * math.pi * i / 40)) for i in range(41)]
    cycles = int(run.steps * run.dt / run.pulse) + 2
    pts = [(t + c * run.pulse, f) for c in range(cycles) for t, f in pts[:-1]] + \
        [(cycles * run.pulse, 0.0)]
    return [(n, 5, 1.0, 2) for n in nodes], 1.0, pts


def tail(netip, elements, ndim, penalt, dens, indami, force, ami, prescribed, indax=0,
         beta=0.0, function2=None):
    out = [fi(5, netip) + fi(10, len(elements)) + fi(5, indax) + fi(5, 0) + fi(5, 0),
           fi(5, 1) + fi(5, 1) + fi(5, ndim) + f"{penalt:10.3E}"]
    for e, nodes in enumerate(elements, 1):
        if ndim in (4, 8):
            out.append(fi(10, e) + "".join(fi(10, n) for n in nodes) + fi(10, 1 if netip == 2 else 0))
        else:
            out.append(fi(5, e) + "".join(fi(5, n) for n in nodes))
    out.append(f"{dens:10.2f}" + fi(5, indami) + fi(5, 0))
    out.append("".join(f"{v:10.3E}" for v in (force[0], force[1], force[2], ami, beta, 0.0)))
    out.append(fi(5, len(prescribed)) + fi(5, 0))
    out.extend(f"{p[0]} {p[1]} {p[3] if len(p) > 3 else 1} {p[2]:.12g}" for p in prescribed)
    out.append("".join(f"{0.0:10.3f}" for _ in range(5)))
    functions = [[(0.0, 1.0), (1.0e6, 1.0)]] + ([function2] if function2 else [])
    out.append(fi(5, len(functions)) + fi(5, max(len(f) for f in functions)))
    for k, f in enumerate(functions, 1):
        out.append(fi(5, k) + fi(5, len(f)))
        out.extend(f"{t:10.5f}{v:10.6f}" if function2 else f"{t:10.3E}{v:10.3E}" for t, v in f)
    out.append("STOP")
    return out


def node(n, fix, x, y, z, pressure=False):
    return f"{n} " + " ".join(str(int(f)) for f in fix) + (" 0" if pressure else " 1") + \
        " 1 1 1 1 1 1 1 " + f"{x:.12g} {y:.12g} {z:.12g}"


def brick_mesh(n, side, length, offset=0, x0=0.0, nz=None, ny=None):
    """n x ny x nz bricks (ny and nz n unless given) on [x0, x0 + side] x
    [0, side] x [0, length]."""
    ny = n if ny is None else ny
    nz = n if nz is None else nz
    nid = lambda i, j, k: offset + 1 + i + (n + 1) * (j + (ny + 1) * k)
    xyz = {}
    for k in range(nz + 1):
        for j in range(ny + 1):
            for i in range(n + 1):
                xyz[nid(i, j, k)] = (x0 + side * i / n, side * j / ny, length * k / nz)
    cells = []
    for k in range(nz):
        for j in range(ny):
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


def duct(n, units, penalt, run, tet=False, indami=0, nz=None, ny=None, side=None, length=None):
    width, dens, ami, fz = (0.01, 1050.0, 3.5e-3, 0.1) if units == "si" else (1.0, 1.05, 0.035, 10.0)
    side = width if side is None else side
    length = side if length is None else length
    xyz, cells = brick_mesh(n, side, length, nz=nz, ny=ny)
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
        end = z in (0.0, length)
        nodes.append(node(k, (wall or end, wall or end, wall), x, y, z,
                          pressure=tet and k in corner))
    title = (f"{'CASSON ' if indami else ''}BLOOD DUCT {units.upper()} {n}^3 " +
             ("5-NODE TETRAHEDRA" if tet else f"PENALT {penalt:.1E}"))
    pres, beta, f2 = pulsatile(run, sorted(xyz))
    return (header(title, len(xyz), run, maxit=40 if indami else 30, ipenal=0 if tet else 1) +
            nodes + tail(3, elements, 5 if tet else 8, penalt, dens, indami, (0.0, 0.0, fz), ami,
                         pres, beta=beta, function2=f2))


def kovasznay(nx, ny, re, ami, ratio, run):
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
    return (header(f"KOVASZNAY RE {re:g} RATIO {ratio:.1E}", gx * gy, run) + nodes +
            tail(2, els, 4, ratio * ami, re * ami, 0, (0, 0, 0), ami, pres))


def pipe(nr, nz, penalt, run, radius=0.005, length=0.05, driven=False, cgs=False):
    dens, ami, g, vmax = (1.05, 0.035, 10.0, 10.0) if cgs else (1050.0, 3.5e-3, 0.1, 0.1)
    vmax = 0.0 if driven else vmax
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
    more, beta, f2 = pulsatile(run, range(1, gx * gy + 1))
    return (header(f"AXISYMMETRIC PIPE {nr}x{nz} PENALT {penalt:.1E}", gx * gy, run) + nodes +
            tail(2, els, 4, penalt, dens, 0, (0, g if driven else 0, 0), ami, pres + more,
                 indax=1, beta=beta, function2=f2))


def cavity(n, re, ratio, run):
    """The lid-driven cavity on the unit square, n x n 4-node penalty
    elements, lid speed 1 (corners of the lid at rest), viscosity 1 / re,
    density 1, PENALT = ratio x viscosity."""
    g = n + 1
    nid = lambda i, j: 1 + i + g * j
    nodes, pres = [], []
    for j in range(g):
        for i in range(g):
            edge = i in (0, n) or j in (0, n)
            nodes.append(node(nid(i, j), (edge, edge, True), i / n, j / n, 0.0))
            if j == n and 0 < i < n:
                pres.append((nid(i, j), 1, 1.0))
    els = [[nid(i + 1, j + 1), nid(i, j + 1), nid(i, j), nid(i + 1, j)]
           for j in range(n) for i in range(n)]
    ami = 1.0 / re
    return (header(f"LID CAVITY RE {re:g} RATIO {ratio:.1E}", g * g, run) + nodes +
            tail(2, els, 4, ratio * ami, 1.0, 0, (0, 0, 0), ami, pres))


def tworegion(kind, run, force):
    g = (0.0, 1.0, 0.0) if force else (0.0, 0.0, 0.0)
    if kind == "hex":
        a, ca = brick_mesh(2, 1.0, 1.0)
        b, cb = brick_mesh(2, 1.0, 1.0, offset=len(a), x0=2.0)
        nodes = [node(k, (x in (0.0, 1.0),) * 3, x, y, z) for k, (x, y, z) in sorted(a.items())]
        nodes += [node(k, (False,) * 3, x, y, z) for k, (x, y, z) in sorted(b.items())]
        pres = [(k, 3, 1.0) for k, (x, y, z) in a.items() if x == 0.0]
        return (header("TWO REGIONS OF BRICKS", len(a) + len(b), run) + nodes +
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
    return (header("TWO REGIONS OF QUADRILATERALS", 18, run) + nodes +
            tail(2, els, 4, 1e6, 1.0, 0, g, 1.0, pres))


def main(argv):
    args = argv[1:]
    opts = {}
    for i, x in enumerate(args[:-1]):
        if x in VALUED:
            opts[x] = args[i + 1]
    flags = {x for x in args if x.startswith("--")}
    a = [x for i, x in enumerate(args)
         if not x.startswith("--") and (i == 0 or args[i - 1] not in VALUED)]
    run = Run(flags, opts)
    nz = int(opts["--nz"]) if "--nz" in opts else None
    ny = int(opts["--ny"]) if "--ny" in opts else None
    side = float(opts["--side"]) if "--side" in opts else None
    length = float(opts["--length"]) if "--length" in opts else None
    if a[:1] == ["duct"]:
        lines = duct(int(a[1]), a[2], float(a[3]), run, "--tet" in flags, nz=nz, ny=ny,
                     side=side, length=length)
    elif a[:1] == ["casson"]:
        lines = duct(int(a[1]), "cgs", float(a[2]), run, indami=1, nz=nz, ny=ny, side=side,
                     length=length)
    elif a[:1] == ["kovasznay"]:
        lines = kovasznay(int(a[1]), int(a[2]), float(a[3]), float(a[4]), float(a[5]), run)
    elif a[:1] == ["pipe"]:
        lines = pipe(int(a[1]), int(a[2]), float(a[3]), run, *(float(x) for x in a[4:6]),
                     driven="--force" in flags, cgs="--cgs" in flags)
    elif a[:1] == ["cavity"]:
        lines = cavity(int(a[1]), float(a[2]), float(a[3]), run)
    elif a[:1] == ["tworegion"]:
        lines = tworegion(a[1], run, "--force" in flags)
    else:
        sys.exit(__doc__)
    sys.stdout.write("\n".join(lines) + "\n")


VALUED = {"--maxit", "--epstr", "--steps", "--dt", "--ialfa", "--pulse", "--amp", "--nz", "--ny",
          "--side", "--length"}


if __name__ == "__main__":
    main(sys.argv)
