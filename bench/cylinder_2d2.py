#!/usr/bin/env python3
"""Flow past a cylinder in a channel at Re 100 (the periodic 2D-2 case of the
published cylinder benchmark): meshes the channel with gmsh (nine-node
quadrilaterals), writes the deck (Crank-Nicolson, IALFA = 2, the sparse
solver), runs flowfe and reports the drag and lift coefficients of the
cylinder at every written step, their peaks over the last period and the
Strouhal number.

  bench/cylinder_2d2.py [--build build] [--steps 1000] [--dt 0.01]
                        [--size 0.03] [--every 1] [--keep DIR [--no-run]]

Channel 2.2 x 0.41, cylinder of diameter 0.1 centred at (0.2, 0.2), parabolic
inflow of peak 1.5 (mean 1), viscosity 0.001, density 1; walls at rest, the
outflow free.  Forces: the wall stress (-p n + mu (grad u + grad u^T) n)
integrated over the cylinder with three Gauss points per element side, from
the VTK step files (velocities and corner pressures); cD = 2 Fx / (U^2 D),
cL = 2 Fy / (U^2 D) with U = 1, D = 0.1.  --no-run evaluates the step files a
kept run left in DIR (the mesh is made again, the same).  Reference values: cD max 3.2352,
cL max 1.0048, St 0.3003.  Not run in CI: a periodic state needs several
thousand steps.
"""
import argparse
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

H, L, XC, YC, R = 0.41, 2.2, 0.2, 0.2, 0.05
MU, UM = 0.001, 1.5

GEO = """h = {hmax}; c = {hmin};
Point(1) = {{0, 0, 0, h}}; Point(2) = {{{L}, 0, 0, h}};
Point(3) = {{{L}, {H}, 0, h}}; Point(4) = {{0, {H}, 0, h}};
Point(5) = {{{XC}, {YC}, 0, c}};
Point(6) = {{{XC} + {R}, {YC}, 0, c}}; Point(7) = {{{XC}, {YC} + {R}, 0, c}};
Point(8) = {{{XC} - {R}, {YC}, 0, c}}; Point(9) = {{{XC}, {YC} - {R}, 0, c}};
Line(1) = {{1, 2}}; Line(2) = {{2, 3}}; Line(3) = {{3, 4}}; Line(4) = {{4, 1}};
Circle(5) = {{6, 5, 7}}; Circle(6) = {{7, 5, 8}}; Circle(7) = {{8, 5, 9}}; Circle(8) = {{9, 5, 6}};
Curve Loop(1) = {{1, 2, 3, 4}}; Curve Loop(2) = {{5, 6, 7, 8}};
Plane Surface(1) = {{1, 2}};
Mesh.RecombineAll = 1; Mesh.RecombinationAlgorithm = 1;
Mesh.ElementOrder = 2; Mesh.SecondOrderIncomplete = 0; Mesh.SecondOrderLinear = 0;
"""


def read_msh2(path):
    """Nodes {tag: (x, y)} and the 9-node quadrilaterals of a version-2 file."""
    nodes, quads = {}, []
    with open(path) as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        if lines[i] == "$Nodes":
            n = int(lines[i + 1])
            for k in range(n):
                w = lines[i + 2 + k].split()
                nodes[int(w[0])] = (float(w[1]), float(w[2]))
            i += n + 2
        elif lines[i] == "$Elements":
            n = int(lines[i + 1])
            for k in range(n):
                w = [int(v) for v in lines[i + 2 + k].split()]
                if w[1] == 10:  # 9-node quadrilateral
                    quads.append(w[3 + w[2]:])
            i += n + 2
        else:
            i += 1
    return nodes, quads


def mesh(workdir, size):
    geo = os.path.join(workdir, "cyl.geo")
    with open(geo, "w") as f:
        f.write(GEO.format(L=L, H=H, XC=XC, YC=YC, R=R, hmin=size / 3, hmax=size))
    msh = os.path.join(workdir, "cyl.msh")
    subprocess.run(["gmsh", "-2", "-format", "msh2", "-o", msh, geo], check=True,
                   stdout=subprocess.DEVNULL)
    return read_msh2(msh)


# gmsh order: corners (-1,-1) (1,-1) (1,1) (-1,1), mid-sides (0,-1) (1,0)
# (0,1) (-1,0), centre.  The program's: corners from (+1,+1) counter-
# clockwise, mid-sides 1-2, 2-3, 3-4, 4-1, centre.
GMSH_TO_DECK = [2, 3, 0, 1, 6, 7, 4, 5, 8]


def area2(nodes, q):
    (x1, y1), (x2, y2), (x3, y3) = nodes[q[0]], nodes[q[1]], nodes[q[2]]
    return (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1)


def build_deck(nodes, quads, steps, dt, every):
    tags = sorted({t for q in quads for t in q})
    num = {t: k + 1 for k, t in enumerate(tags)}
    corner = {t for q in quads for t in q[:4]}
    elems = []
    for q in quads:
        if area2(nodes, q) < 0:  # clockwise: mirror r
            q = [q[1], q[0], q[3], q[2], q[4], q[7], q[6], q[5], q[8]]
        elems.append([num[q[k]] for k in GMSH_TO_DECK])
    eps = 1e-9
    cards, pres = [], []
    for t in tags:
        x, y = nodes[t]
        n = num[t]
        wall = y < eps or y > H - eps or math.hypot(x - XC, y - YC) < R + 1e-6
        inlet = x < eps
        fix = 1 if (wall or inlet) else 0
        codes = [fix, fix, 1, 0 if t in corner else 1, 1] + [1] * 6
        cards.append(f"{n} " + " ".join(map(str, codes)) + f" {x:.12g} {y:.12g} 0.")
        if inlet and not wall:
            pres.append(f"{n} 1 1 {4 * UM * y * (H - y) / H ** 2:.15g}")
    out = ["CYLINDER IN A CHANNEL, RE 100, CRANK-NICOLSON", f"{2:5d}"]
    # NP NGET NMATT NSTAC NPER NPRINT INDFL IPENAL IALE IBOUND IVTK
    out.append(f"{len(tags):10d}" + "".join(f"{v:5d}" for v in (1, 1, 0, 1, every, 1, 0, 0, 0, 1)))
    # IALFA INDSC IFORM MAXIT EPSTA EPSTR METOD MBAND IFACT1 ISYMSK ISPARS
    out.append("".join(f"{v:5d}" for v in (2, 0, 0, 15)) + f"{0.0:10.2E}{1e-6:10.2E}" +
               "".join(f"{v:5d}" for v in (1, 0, 0, 0, 1)))
    out.append(f"{1:5d}{0:5d}")
    out.append(f"{steps:5d}{dt:10.3E}")
    out += cards
    out.append(f"{2:5d}{len(elems):10d}{0:5d}{0:5d}{0:5d}")
    out.append(f"{1:5d}{1:5d}{9:5d}{0.0:10.3E}")
    for e, n in enumerate(elems, 1):
        out.append("".join(f"{v:10d}" for v in [e] + n[:5]))
        out.append("".join(f"{v:10d}" for v in n[5:]) if max(n[5:]) > 99999 else
                   "".join(f"{v:5d}" for v in n[4:]))
    out.append(f"{1.0:10.2f}{0:5d}{0:5d}")
    out.append("".join(f"{v:10.2E}" for v in (0.0, 0.0, 0.0, MU, 0.0, 0.0)))
    out.append(f"{len(pres):5d}{0:5d}")
    out += pres
    out.append("".join(f"{0.0:10.3f}" for _ in range(5)))
    out += [f"{1:5d}{2:5d}", f"{1:5d}{2:5d}", f"{0.0:10.3E}{1.0:10.3E}", f"{1.0e6:10.3E}{1.0:10.3E}"]
    out.append("STOP")
    return "\n".join(out) + "\n", elems, num, nodes


def read_vtk(path, np_):
    """Velocities (u, v) and pressures by node (0-based lists)."""
    with open(path) as f:
        text = f.read().split("\n")
    u, p = [], []
    i = 0
    while i < len(text):
        if text[i].startswith("VECTORS Velocities"):
            for k in range(np_):
                w = text[i + 1 + k].split()
                u.append((float(w[0]), float(w[1])))
            i += np_
        elif text[i].startswith("SCALARS Pressures"):
            for k in range(np_):
                p.append(float(text[i + 2 + k]))
            i += np_
        i += 1
    return u, p


def lagrange2(t):
    return [0.5 * t * (t - 1), 1 - t * t, 0.5 * t * (t + 1)], [t - 0.5, -2 * t, t + 0.5]


# (i, j) of each deck node in the 3 x 3 grid of r, s = -1, 0, 1
DECK_IJ = [(2, 2), (0, 2), (0, 0), (2, 0), (1, 2), (0, 1), (1, 0), (2, 1), (1, 1)]


def forces(elems, xy, u, p, on_wall):
    """Force on the wall nodes: the stress integrated over element sides whose
    three nodes lie on the cylinder."""
    g = [(-math.sqrt(0.6), 5 / 9), (0.0, 8 / 9), (math.sqrt(0.6), 5 / 9)]
    fx = fy = 0.0
    sides = {"r+": (1.0, None), "r-": (-1.0, None), "s+": (None, 1.0), "s-": (None, -1.0)}
    for e in elems:
        ids = [n - 1 for n in e]
        for name, (rf, sf) in sides.items():
            on = [k for k in range(9)
                  if (rf is not None and DECK_IJ[k][0] == (2 if rf > 0 else 0)) or
                  (sf is not None and DECK_IJ[k][1] == (2 if sf > 0 else 0))]
            if not all(on_wall[ids[k]] for k in on):
                continue
            for t, w in g:
                r, s = (rf, t) if rf is not None else (t, sf)
                lr, dr = lagrange2(r)
                ls, ds = lagrange2(s)
                N = [lr[i] * ls[j] for i, j in DECK_IJ]
                Nr = [dr[i] * ls[j] for i, j in DECK_IJ]
                Ns = [lr[i] * ds[j] for i, j in DECK_IJ]
                xr = sum(Nr[k] * xy[ids[k]][0] for k in range(9))
                xs = sum(Ns[k] * xy[ids[k]][0] for k in range(9))
                yr = sum(Nr[k] * xy[ids[k]][1] for k in range(9))
                ys = sum(Ns[k] * xy[ids[k]][1] for k in range(9))
                det = xr * ys - xs * yr
                Nx = [(ys * Nr[k] - yr * Ns[k]) / det for k in range(9)]
                Ny = [(-xs * Nr[k] + xr * Ns[k]) / det for k in range(9)]
                ux = sum(Nx[k] * u[ids[k]][0] for k in range(9))
                uy = sum(Ny[k] * u[ids[k]][0] for k in range(9))
                vx = sum(Nx[k] * u[ids[k]][1] for k in range(9))
                vy = sum(Ny[k] * u[ids[k]][1] for k in range(9))
                # pressure: bilinear in the four corners
                pc = [p[ids[k]] for k in range(4)]
                P = (pc[0] * (1 + r) * (1 + s) + pc[1] * (1 - r) * (1 + s) +
                     pc[2] * (1 - r) * (1 - s) + pc[3] * (1 + r) * (1 - s)) / 4
                # tangent along the side and the normal out of the fluid
                tx, ty = (xs, ys) if rf is not None else (xr, yr)
                dl = math.hypot(tx, ty)
                x = sum(N[k] * xy[ids[k]][0] for k in range(9))
                y = sum(N[k] * xy[ids[k]][1] for k in range(9))
                nx, ny = (XC - x) / R, (YC - y) / R  # fluid to cylinder
                sxx, syy, sxy = -P + 2 * MU * ux, -P + 2 * MU * vy, MU * (uy + vx)
                # force of the fluid on the cylinder: -(sigma n_out_of_fluid)
                fx -= (sxx * nx + sxy * ny) * w * dl
                fy -= (sxy * nx + syy * ny) * w * dl
    return fx, fy


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    ap.add_argument("--steps", type=int, default=1000)
    ap.add_argument("--dt", type=float, default=0.01)
    ap.add_argument("--size", type=float, default=0.03)
    ap.add_argument("--every", type=int, default=1)
    ap.add_argument("--keep")
    ap.add_argument("--no-run", action="store_true")
    a = ap.parse_args()
    exe = os.path.abspath(os.path.join(a.build, "flowfe"))
    work = a.keep or tempfile.mkdtemp()
    os.makedirs(work, exist_ok=True)
    nodes, quads = mesh(work, a.size)
    deck, elems, num, _ = build_deck(nodes, quads, a.steps, a.dt, a.every)
    with open(os.path.join(work, "deck.dat"), "w") as f:
        f.write(deck)
    np_ = len(num)
    xy = [None] * np_
    for t, n in num.items():
        xy[n - 1] = nodes[t]
    on_wall = [math.hypot(x - XC, y - YC) < R + 1e-6 for x, y in xy]
    corners = {n for e in elems for n in e[:4]}
    neq = 2 * sum(1 for k in range(np_) if not on_wall[k] and 1e-9 < xy[k][1] < H - 1e-9
                  and xy[k][0] > 1e-9) + len(corners)
    print(f"nodes {np_}, elements {len(elems)}, about {neq} equations, work {work}")
    rc = 0
    if not (a.keep and a.no_run):
        r = subprocess.run([exe], input="deck.dat\n\n\n", text=True, cwd=work,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        rc = r.returncode
        print(f"exit {rc}; solves {r.stdout.count(' ITER= ')}", flush=True)
    files = sorted(f for f in os.listdir(work) if re.match(r"ZUVE\d+\.vtk", f, re.I))
    hist = []
    for k, name in enumerate(files, 1):
        u, p = read_vtk(os.path.join(work, name), np_)
        fx, fy = forces(elems, xy, u, p, on_wall)
        t = k * a.every * a.dt
        hist.append((t, 20 * fx, 20 * fy))
        print(f"t {t:8.3f}  cD {20 * fx:9.5f}  cL {20 * fy:9.5f}", flush=True)
    if len(hist) > 3:
        ts, cd, cl = zip(*hist)
        # zero up-crossings of the lift give the period
        ups = [ts[i] for i in range(1, len(cl)) if cl[i - 1] < 0 <= cl[i]]
        if len(ups) >= 3:
            period = ups[-1] - ups[-2]
            last = [h for h in hist if h[0] >= ups[-2]]
            print(f"period {period:.4f}  St {0.1 / period:.4f} (0.3003)  "
                  f"cD max {max(h[1] for h in last):.4f} (3.2352)  "
                  f"cL max {max(h[2] for h in last):.4f} (1.0048)")
        else:
            print("no periodic lift yet: run more steps")
    if not a.keep:
        shutil.rmtree(work)
    return rc


if __name__ == "__main__":
    sys.exit(main())
