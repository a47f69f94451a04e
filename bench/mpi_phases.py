#!/usr/bin/env python3
"""flowfe-mpi against flowfe, phase by phase and rank by rank.

  python3 bench/mpi_phases.py [--build build] [--np 1,2,4,8] [--rounds 1] [--keep DIR]
                              [--mpirun-args "..."] [hex NX NY NZ] [deck FILE]

Runs the deck (default: the penalty channel `make_channel_deck.py hex 25 25 40
--sparse`, 69,120 equations) with `flowfe` and with `mpirun -np P flowfe-mpi`
for each P, one run after another in each round, and prints per run:

- the machine's load (the one-minute figure of /proc/loadavg) before it;
- the whole wall time (the launcher's, mpirun's start included) and its ratio
  to the round's `flowfe` run;
- the phases of rank 0, from the time stamps of its screen lines and of its
  calls of MUMPS (libflowfe_mumps_trace.so preloaded, one trace a process):
  input (start to the first assembly), assembly (the element loop, the
  scatter and the checks, up to the solver), analysis, factorisation,
  solution, the convergence test (and the update of the fields), and the end
  (after the last iteration: the second pass, the output, the end of the
  solver);
- the largest difference of the numbers of its graphics file from those of
  the round's `flowfe` run, against the largest of them;
- for every other rank: its time in the analysis, the factorisations and the
  solutions, and the rest of the run, which it spends waiting for rank 0.

With `--compare OTHER_BUILD`, OTHER_BUILD's flowfe-mpi runs before this
build's at each P (rows "other P"), for before-and-after ratios in one round.

The launcher gets `--mca mpi_yield_when_idle 1` (waiting ranks give their
core away) and `--oversubscribe`; as root it sets OpenMPI's two variables.
Needs the build with -DFLOWFE_BENCH=ON (the trace library).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def load():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def read_trace(path):
    calls = []
    if not os.path.exists(path):
        return calls
    with open(path) as f:
        for line in f:
            w = line.split()
            if len(w) >= 3:
                calls.append((int(w[0]), float(w[1]), float(w[2])))
    return calls


def run_case(cmd, folder, deck_name, env):
    """Runs cmd in folder with the console answers; returns (status, wall,
    start, end, stamped screen lines)."""
    stamps = []
    start = time.monotonic()
    p = subprocess.Popen(cmd, cwd=folder, env=env, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
    p.stdin.write(f"{deck_name}\n\n\n")
    p.stdin.close()

    def reader():
        for line in p.stdout:
            stamps.append((time.monotonic(), line.rstrip("\n")))

    t = threading.Thread(target=reader)
    t.start()
    status = p.wait()
    end = time.monotonic()
    t.join()
    return status, end - start, start, end, stamps


def rank0_phases(start, end, stamps, calls):
    """The phases of rank 0 (seconds) from its screen lines and MUMPS calls."""
    ph = dict.fromkeys(("input", "assembly", "analysis", "factor", "solve", "test", "end"), 0.0)
    marks = [(t, "asm") for t, s in stamps if s.startswith("Initializing Sparse Assembler")]
    marks += [(t, "iter") for t, s in stamps if s.startswith(" ITER=")]
    marks += [(t0, f"job{j}", t1) for j, t0, t1 in calls]
    marks.sort(key=lambda m: m[0])
    first_asm = next((m[0] for m in marks if m[1] == "asm"), end)
    ph["input"] = first_asm - start
    last_solve_end = max((t1 for j, t0, t1 in calls if j == 3), default=first_asm)
    ph["end"] = end - last_solve_end
    for j, t0, t1 in calls:
        key = {1: "analysis", 2: "factor", 3: "solve"}.get(j)
        if key:
            ph[key] += t1 - t0
    # Assembly: from each "Initializing Sparse Assembler" to the next MUMPS
    # call (the analysis, or the factorisation), less an initialisation call.
    # Convergence test: from each ITER= line to the next assembly.
    for k, m in enumerate(marks):
        if m[0] > last_solve_end:
            break
        if m[1] == "asm":
            nxt = next((x for x in marks[k + 1:] if x[1] in ("job1", "job2")), None)
            if nxt:
                init = sum(x[2] - x[0] for x in marks[k + 1:] if x[1] == "job-1" and x[0] < nxt[0])
                ph["assembly"] += nxt[0] - m[0] - init
        elif m[1] == "iter":
            nxt = next((x for x in marks[k + 1:] if x[1] == "asm"), None)
            if nxt and nxt[0] < last_solve_end:
                ph["test"] += nxt[0] - m[0]
    return ph


def other_ranks(calls_by_rank, wall):
    rows = []
    for r, calls in sorted(calls_by_rank.items()):
        if r == 0:
            continue
        t = {1: 0.0, 2: 0.0, 3: 0.0}
        for j, t0, t1 in calls:
            if j in t:
                t[j] += t1 - t0
        rows.append((r, t[1], t[2], t[3], wall - sum(t.values())))
    return rows


def unv_numbers(path):
    """The words of a graphics file, numbers as floats (None for the others)."""
    out = []
    if not os.path.exists(path):
        return out
    with open(path) as f:
        for line in f:
            for w in line.split():
                try:
                    out.append(float(w.replace("D", "E")))
                except ValueError:
                    out.append(None)
    return out


def largest_difference(a, b):
    """The largest difference of two graphics files' numbers against their
    largest number (inf when the words differ)."""
    if len(a) != len(b) or not a:
        return float("inf")
    largest = max(abs(x) for x in a if x is not None) or 1.0
    worst = 0.0
    for x, y in zip(a, b):
        if (x is None) != (y is None):
            return float("inf")
        if x is not None:
            worst = max(worst, abs(x - y))
    return worst / largest


def make_deck(args, folder):
    if args.deck:
        shutil.copy(args.deck, os.path.join(folder, "deck.dat"))
        return "deck.dat", os.path.basename(args.deck)
    nx, ny, nz = args.hex
    with open(os.path.join(folder, "deck.dat"), "w") as f:
        subprocess.run([sys.executable, os.path.join(HERE, "make_channel_deck.py"), "hex",
                        str(nx), str(ny), str(nz), "--sparse"], stdout=f, check=True)
    return "deck.dat", f"hex {nx}x{ny}x{nz}"


def one_run(args, base, deck_src, label, procs, env, build=None):
    folder = tempfile.mkdtemp(prefix=f"{label}-", dir=base)
    shutil.copy(deck_src, os.path.join(folder, "deck.dat"))
    trace = os.path.join(folder, "trace.txt")
    env = dict(env, FLOWFE_MUMPS_TRACE=trace)
    if procs == 0:
        cmd = [os.path.join(args.build, "flowfe")]
    else:
        cmd = (["mpirun", "-np", str(procs), "--oversubscribe", "--mca", "mpi_yield_when_idle",
                "1", "-x", "LD_PRELOAD", "-x", "FLOWFE_MUMPS_TRACE"] + args.mpirun_args.split() +
               [os.path.join(build or args.build, "flowfe-mpi")])
    before = load()
    status, wall, start, end, stamps = run_case(cmd, folder, "deck.dat", env)
    if procs == 0:
        calls = {0: read_trace(trace)}
    else:
        calls = {r: read_trace(f"{trace}.{r}") for r in range(procs)}
    ph = rank0_phases(start, end, stamps, calls.get(0, []))
    return dict(label=label, procs=procs, status=status, wall=wall, load=before, phases=ph,
                others=other_ranks(calls, wall), folder=folder)


def print_round(rows):
    seq = next((r["wall"] for r in rows if r["procs"] == 0), None)
    print(f"{'run':10s} {'load':>5s} {'wall_s':>8s} {'ratio':>6s} {'input':>7s} {'assembly':>8s} "
          f"{'analysis':>8s} {'factor':>8s} {'solve':>7s} {'test':>6s} {'end':>6s} status "
          f"{'unv diff':>9s}")
    for r in rows:
        ph = r["phases"]
        ratio = r["wall"] / seq if seq else float("nan")
        print(f"{r['label']:10s} {r['load']:5.1f} {r['wall']:8.2f} {ratio:6.2f} {ph['input']:7.2f} "
              f"{ph['assembly']:8.2f} {ph['analysis']:8.2f} {ph['factor']:8.2f} "
              f"{ph['solve']:7.2f} {ph['test']:6.2f} {ph['end']:6.2f} {r['status']:6d} "
              f"{r.get('diff', 0.0):9.2e}")
        for rank, a, f, s, wait in r["others"]:
            print(f"{'  rank ' + str(rank):10s} {'':5s} {'':8s} {'':6s} {'':7s} {'':8s} {a:8.2f} "
                  f"{f:8.2f} {s:7.2f}   waiting {wait:.2f}")
    sys.stdout.flush()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--np", default="1,2,4,8")
    ap.add_argument("--rounds", type=int, default=1)
    ap.add_argument("--keep", default=None)
    ap.add_argument("--mpirun-args", default="")
    ap.add_argument("--compare", default=None,
                    help="another build whose flowfe-mpi runs before each of this build's")
    ap.add_argument("case", nargs="*")
    args = ap.parse_args()
    args.build = os.path.abspath(args.build)
    if args.compare:
        args.compare = os.path.abspath(args.compare)
    args.hex, args.deck = (25, 25, 40), None
    if args.case[:1] == ["hex"]:
        args.hex = tuple(int(v) for v in args.case[1:4])
    elif args.case[:1] == ["deck"]:
        args.deck = os.path.abspath(args.case[1])
    base = args.keep or tempfile.mkdtemp(prefix="flowfe-mpi-phases-")
    os.makedirs(base, exist_ok=True)
    deck_name, title = make_deck(args, base)
    deck_src = os.path.join(base, deck_name)
    env = dict(os.environ, LD_PRELOAD=os.path.join(args.build, "bench", "libflowfe_mumps_trace.so"))
    if os.geteuid() == 0:
        env.update(OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1")
    procs = [int(p) for p in args.np.split(",") if p]
    ratios = {p: [] for p in procs}
    for rnd in range(1, args.rounds + 1):
        print(f"== {title}, round {rnd}, {time.strftime('%Y-%m-%d %H:%M:%S', time.gmtime())} UTC")
        rows = [one_run(args, base, deck_src, "flowfe", 0, env)]
        reference = unv_numbers(os.path.join(rows[0]["folder"], "deck.unv"))
        for p in procs:
            if args.compare:
                rows.append(one_run(args, base, deck_src, f"other {p}", p, env, args.compare))
                rows[-1]["diff"] = largest_difference(
                    reference, unv_numbers(os.path.join(rows[-1]["folder"], "deck.unv")))
            rows.append(one_run(args, base, deck_src, f"np {p}", p, env))
            ratios[p].append(rows[-1]["wall"] / rows[0]["wall"])
            rows[-1]["diff"] = largest_difference(
                reference, unv_numbers(os.path.join(rows[-1]["folder"], "deck.unv")))
        print_round(rows)
        if not args.keep:
            for r in rows:
                shutil.rmtree(r["folder"], ignore_errors=True)
    print("RATIO wall(np P) / wall(flowfe), per round:")
    for p in procs:
        print(f"  np {p}: " + " ".join(f"{x:.2f}" for x in ratios[p]))
    if not args.keep:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
