#!/usr/bin/env python3
"""Steady flow around a cylinder in a channel (Schaefer-Turek 3D-1Z, Re 20)
on a curved second-order tetrahedral mesh made by gmsh, run through flowfe,
with the drag coefficient against the reference 6.18534.

    python3 bench/st3d_1z.py [--build build] [--h-far 0.06] [--h-cyl 0.015]
                             [--keep DIR]

Channel 0 < x < 2.5, 0 < y, z < 0.41; cylinder of diameter D = 0.1 on the
axis x = 0.5, y = 0.2, along z; inflow u = 16 Um y z (H-y)(H-z) / H^4 with
Um = 0.45, no slip on the walls and the cylinder, open outflow; rho = 1,
mu = 1e-3.  The mesh is of 10-node tetrahedra whose mid-edge nodes on the
cylinder lie on the circle.  The drag is the reaction of the momentum
equations on the cylinder: F = -int [rho (u.grad u).psi + mu grad u : grad psi
- p div psi] dV with psi = e_x at the cylinder's nodes and 0 elsewhere, each
element integrated with its own quadratic geometry; cD = 2 F / (rho U^2 D H),
U = 4 Um / 9.  Needs gmsh on the PATH; uses the sparse solver (ISPARS = 1).
"""
import argparse
import glob
import math
import os
import subprocess
import sys
import tempfile
import time

H, D, XC, YC, R, UM, MU, RHO = 0.41, 0.1, 0.5, 0.2, 0.05, 0.45, 1e-3, 1.0
CD_REF = 6.18534

GEO = """SetFactory("OpenCASCADE");
Box(1) = {{0, 0, 0, 2.5, 0.41, 0.41}};
Cylinder(2) = {{0.5, 0.2, 0, 0, 0, 0.41, 0.05, 2*Pi}};
BooleanDifference(3) = {{ Volume{{1}}; Delete; }}{{ Volume{{2}}; Delete; }};
Field[1] = MathEval;
Field[1].F = "Min({hfar}, {hcyl} + 0.25 * Max(0, Sqrt((x-0.5)^2 + (y-0.2)^2) - 0.05) + 0.05 * Max(0, x - 0.6))";
Background Field = 1;
Mesh.CharacteristicLengthExtendFromBoundary = 0;
Mesh.CharacteristicLengthFromPoints = 0;
Mesh.CharacteristicLengthFromCurvature = 0;
Mesh.ElementOrder = 2;
Mesh.SecondOrderLinear = 0;
Mesh.HighOrderOptimize = 0;
Mesh.MshFileVersion = 2.2;
"""

# gmsh's 10-node tetrahedron: corners 0..3, then the edges (0,1) (1,2) (2,0)
# (3,0) (3,2) (3,1).  flowfe's: corners 1..4, then 5 (1-2), 6 (2-3), 7 (1-3),
# 8 (2-4), 9 (3-4), 10 (1-4).
GMSH_EDGES = [(0, 1), (1, 2), (0, 2), (0, 3), (2, 3), (1, 3)]
FLOWFE_EDGES = [(0, 1), (1, 2), (0, 2), (1, 3), (2, 3), (0, 3)]


def read_msh2(path):
    nodes, tets = {}, []
    with open(path) as f:
        lines = iter(f.read().split("\n"))
    for line in lines:
        if line.strip() == "$Nodes":
            n = int(next(lines))
            for _ in range(n):
                w = next(lines).split()
                nodes[int(w[0])] = (float(w[1]), float(w[2]), float(w[3]))
        elif line.strip() == "$Elements":
            n = int(next(lines))
            for _ in range(n):
                w = [int(v) for v in next(lines).split()]
                if w[1] == 11:
                    tets.append(w[3 + w[2]:])
    return nodes, tets


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def det3(a, b, c):
    return (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0])
            + a[2] * (b[0] * c[1] - b[1] * c[0]))


def to_flowfe(tet, xyz):
    corners = list(tet[:4])
    mid = {}
    for k, (a, b) in enumerate(GMSH_EDGES):
        mid[frozenset((tet[a], tet[b]))] = tet[4 + k]
    p = [xyz[c] for c in corners]
    if det3(sub(p[1], p[0]), sub(p[2], p[0]), sub(p[3], p[0])) < 0.0:
        corners[1], corners[2] = corners[2], corners[1]
    return corners + [mid[frozenset((corners[a], corners[b]))] for a, b in FLOWFE_EDGES]


def on_cylinder(p):
    return abs(math.hypot(p[0] - XC, p[1] - YC) - R) < 1e-6


def inflow(p):
    y, z = p[1], p[2]
    return 16.0 * UM * y * z * (H - y) * (H - z) / H ** 4


def write_deck(path, xyz, elems):
    np_ = len(xyz) - 1
    corner = [False] * (np_ + 1)
    for e in elems:
        for n in e[:4]:
            corner[n] = True
    o = ["SCHAEFER-TUREK 3D-1Z ON CURVED 10-NODE TETRAHEDRA", "%5d" % 2]
    # NP NGET NMATT NSTAC NPER NPRINT INDFL IPENAL IALE IBOUND IVTK
    o.append("%10d%5d%5d%5d%5d%5d%5d%5d%5d%5d%5d" % (np_, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1))
    # IALFA INDSC IFORM MAXIT EPSTA EPSTR METOD MBAND IFACT1 ISYMSK ISPARS
    o.append("%5d%5d%5d%5d%10.2E%10.2E%5d%5d%5d%5d%5d" % (1, 0, 0, 15, 0.0, 1e-6, 1, 0, 0, 0, 1))
    o.append("%5d%5d" % (1, 0))
    o.append("%5d%10.3E" % (1, 1.0))
    pres = []
    for n in range(1, np_ + 1):
        p = xyz[n]
        x, y, z = p
        wall = y < 1e-9 or y > H - 1e-9 or z < 1e-9 or z > H - 1e-9 or on_cylinder(p)
        inlet = x < 1e-9
        fix = 1 if wall or inlet else 0
        if inlet and not wall:
            v = inflow(p)
            if v != 0.0:
                pres.append((n, 1, v))
        fp = 0 if corner[n] else 1
        o.append("%d %d %d %d %d 1 1 1 1 1 1 1 %.15g %.15g %.15g" % (n, fix, fix, fix, fp, x, y, z))
    o.append("%5d%10d%5d%5d%5d" % (3, len(elems), 0, 0, 0))
    o.append("%5d%5d%5d%10.3E" % (1, 1, 10, 0.0))
    for i, e in enumerate(elems, 1):
        o.append("%5d" % i + "".join("%5d" % n for n in e))
    o.append("%10.2f%5d%5d" % (RHO, 0, 0))
    o.append("%10.3E%10.3E%10.3E%10.3E%10.3E%10.3E" % (0.0, 0.0, 0.0, MU, 0.0, 0.0))
    o.append("%5d%5d" % (len(pres), 0))
    for n, f, v in pres:
        o.append("%d %d 1 %.15g" % (n, f, v))
    o.append("%10.3f%10.3f%10.3f%10.3f%10.3f" % (0, 0, 0, 0, 0))
    o.append("%5d%5d" % (1, 2))
    o.append("%5d%5d" % (1, 2))
    o.append("%10.3E%10.3E" % (0.0, 1.0))
    o.append("%10.3E%10.3E" % (1.0e6, 1.0))
    o.append("STOP")
    with open(path, "w") as f:
        f.write("\n".join(o) + "\n")


def read_vtk(path):
    words = open(path).read().split()
    i = words.index("POINT_DATA")
    np_ = int(words[i + 1])
    out = {}
    i += 2
    while i < len(words):
        if words[i] in ("VECTORS", "SCALARS"):
            kind, name = words[i], words[i + 1]
            i += 3
            count = np_ * 3
            if kind == "SCALARS":
                if words[i] != "LOOKUP_TABLE":
                    i += 1
                i += 2
                count = np_
            out[name] = [float(v) for v in words[i:i + count]]
            i += count
        else:
            i += 1
    return out


def tet_shape(r, s, t):
    L = (1.0 - r - s - t, r, s, t)
    dL = ((-1, -1, -1), (1, 0, 0), (0, 1, 0), (0, 0, 1))
    N = [0.0] * 10
    dN = [[0.0, 0.0, 0.0] for _ in range(10)]
    for k, (a, b) in enumerate(FLOWFE_EDGES):
        N[4 + k] = 4 * L[a] * L[b]
        for i in range(3):
            dN[4 + k][i] = 4 * (dL[a][i] * L[b] + L[a] * dL[b][i])
    for k in range(4):
        N[k] = L[k] * (2 * L[k] - 1)
        for i in range(3):
            dN[k][i] = dL[k][i] * (4 * L[k] - 1)
    return L, N, dN


def tet_rule(n=3):
    # Gauss-Legendre collapsed onto the tetrahedron (exact enough for the
    # degree-5 integrands of a quadratic element).
    g = {3: ([-math.sqrt(0.6), 0.0, math.sqrt(0.6)], [5 / 9, 8 / 9, 5 / 9])}[n]
    pts = []
    for a, wa in zip(*g):
        for b, wb in zip(*g):
            for c, wc in zip(*g):
                u, v, w = (a + 1) / 2, (b + 1) / 2, (c + 1) / 2
                r = u
                s = v * (1 - u)
                t = w * (1 - u) * (1 - v)
                wt = wa * wb * wc / 8 * (1 - u) ** 2 * (1 - v)
                pts.append((r, s, t, wt))
    return pts


def drag(xyz, elems, vel, pres):
    rule = [(pt, tet_shape(*pt[:3])) for pt in tet_rule()]
    cyl = [False] * len(xyz)
    for n in range(1, len(xyz)):
        cyl[n] = on_cylinder(xyz[n])
    F = [0.0, 0.0, 0.0]
    for e in elems:
        psi = [1.0 if cyl[n] else 0.0 for n in e]
        if not any(psi):
            continue
        X = [xyz[n] for n in e]
        U = [vel[3 * (n - 1):3 * n] for n in e]
        P = [pres[n - 1] for n in e[:4]]
        for (r, s, t, w), (L, N, dN) in rule:
            J = [[sum(dN[k][i] * X[k][j] for k in range(10)) for j in range(3)] for i in range(3)]
            dj = det3(J[0], J[1], J[2])
            inv = [[(J[(j + 1) % 3][(i + 1) % 3] * J[(j + 2) % 3][(i + 2) % 3]
                     - J[(j + 1) % 3][(i + 2) % 3] * J[(j + 2) % 3][(i + 1) % 3]) / dj
                    for j in range(3)] for i in range(3)]
            # dN/dx_i = sum_j inv[i][j] dN/dxi_j
            G = [[sum(inv[i][j] * dN[k][j] for j in range(3)) for i in range(3)] for k in range(10)]
            u = [sum(N[k] * U[k][a] for k in range(10)) for a in range(3)]
            gu = [[sum(G[k][b] * U[k][a] for k in range(10)) for b in range(3)] for a in range(3)]
            p = sum(L[k] * P[k] for k in range(4))
            ps = sum(N[k] * psi[k] for k in range(10))
            gps = [sum(G[k][b] * psi[k] for k in range(10)) for b in range(3)]
            dV = abs(dj) * w
            for a in range(3):
                conv = RHO * sum(u[b] * gu[a][b] for b in range(3)) * ps
                visc = MU * sum(gu[a][b] * gps[b] for b in range(3))
                F[a] -= (conv + visc - p * gps[a]) * dV
    return F


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--build", default=os.path.join(here, "..", "build"))
    ap.add_argument("--h-far", type=float, default=0.06)
    ap.add_argument("--h-cyl", type=float, default=0.015)
    ap.add_argument("--keep", default=None, help="folder to keep the run in")
    a = ap.parse_args()
    exe = os.path.abspath(os.path.join(a.build, "flowfe"))
    work = a.keep or tempfile.mkdtemp(prefix="st3d-")
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "st.geo"), "w") as f:
        f.write(GEO.format(hfar=a.h_far, hcyl=a.h_cyl))
    subprocess.run(["gmsh", "-3", "-order", "2", "st.geo", "-o", "st.msh"], cwd=work,
                   check=True, stdout=subprocess.DEVNULL)
    nodes, tets = read_msh2(os.path.join(work, "st.msh"))
    used = sorted({n for t in tets for n in t})
    num = {g: i + 1 for i, g in enumerate(used)}
    xyz = [None] + [nodes[g] for g in used]
    elems = [to_flowfe([num[g] for g in t], xyz) for t in tets]
    if len(xyz) - 1 > 99999 or len(elems) > 99999:
        sys.exit("mesh too large for the 10-node element cards (I5): %d nodes, %d elements"
                 % (len(xyz) - 1, len(elems)))
    write_deck(os.path.join(work, "st.dat"), xyz, elems)
    t0 = time.time()
    run = subprocess.run([exe], input="st.dat\n\n\n", text=True, cwd=work,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    wall = time.time() - t0
    if run.returncode != 0:
        sys.exit("flowfe exited %d in %s\n%s" % (run.returncode, work, run.stdout[-3000:]))
    vtk = sorted(glob.glob(os.path.join(work, "ZUVE*.vtk")))[-1]
    data = read_vtk(vtk)
    F = drag(xyz, elems, data["Velocities"], data["Pressures"])
    ubar = 4.0 * UM / 9.0
    cd = 2.0 * F[0] / (RHO * ubar ** 2 * D * H)
    cl = 2.0 * F[1] / (RHO * ubar ** 2 * D * H)
    iters = run.stdout.count("ITER=")
    print("nodes %d  tetrahedra %d  run %.1f s  screen ITER lines %d" % (len(xyz) - 1, len(elems), wall, iters))
    print("cD %.5f (reference %.5f, %+.2f %%)  cL %.5f" % (cd, CD_REF, 100.0 * (cd / CD_REF - 1.0), cl))
    print("run folder", work)


if __name__ == "__main__":
    main()
