#!/usr/bin/env python3
"""Whole runs of the program, builds side by side: the time a user waits.

  python3 bench/whole_runs.py BUILD [BUILD ...] [--rounds 3] [--keep DIR]
      [--no-trace] [--trace-lib LIB] [CASE ...]

A CASE is the arguments of make_channel_deck.py in quotes ("cavity 64",
"hex 14 14 24", "cavity 32 --steps 30 --dt 0.1"; --sparse is added) or
"deck FILE".  Without cases: the steady 64 x 64 cavity, the steady
14 x 14 x 24 channel and 30 Crank-Nicolson steps of the 32 x 32 cavity, all on
the sparse path.

Each round runs every case once with every build, one after another (the
builds interleaved, so that a change in the machine's load falls on all of
them), each run the whole executable on the deck in a scratch folder, first
factorisation, input and output included.  Per case and build it prints the
medians over the rounds and the least and largest value: the processor time
(user + system), the wall time, the peak resident memory and the
minor page faults of the process (GNU time's); with the trace library the analyses,
factorisations and solutions MUMPS made, the first factorisation's time and
page faults and the median of the later ones'.  Then the ratios of each build
to the first (the medians' ratio, and the least and largest ratio of a
round's pair) and whether the answers are the same: every file the runs
write, the listing without its memory lines, byte for byte.  The load is the
one-minute figure of /proc/loadavg at the start of each run.

The trace library is libflowfe_mumps_trace.so of the first build that has
one (built with -DFLOWFE_BENCH=ON; bench/outside/mumps_trace.cpp), preloaded
into every run of every build alike; --no-trace runs without it.
"""
import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_CASES = ["cavity 64", "hex 14 14 24", "cavity 32 --steps 30 --dt 0.1"]
# Listing lines that differ between builds by what they measure, not by the
# answers: the memory a run says it needs.
MEASURED_LINES = ("MB RAM MEMORY",)


def write_deck(case, path):
    words = case.split()
    if words[0] == "deck":
        shutil.copy(words[1], path)
        return
    with open(path, "w") as out:
        subprocess.run([sys.executable, os.path.join(HERE, "make_channel_deck.py")] + words +
                       ["--sparse"], stdout=out, check=True)


def load():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def run_once(exe, deck, folder, trace_lib):
    """One run of `exe` on `deck` in `folder` (made afresh)."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(deck, os.path.join(folder, "deck.dat"))
    with open(os.path.join(folder, "answers.txt"), "w") as f:
        f.write("deck.dat\n\n\n\n\n\n")
    env = dict(os.environ)
    if trace_lib:
        env["LD_PRELOAD"] = trace_lib
        env["FLOWFE_MUMPS_TRACE"] = os.path.join(folder, "trace.txt")
    r = {"load": load()}
    # GNU time measures the program alone: a child of this interpreter would
    # start with the interpreter's resident memory as its peak.
    usage = os.path.join(folder, "usage.txt")
    with open(os.path.join(folder, "answers.txt")) as stdin, \
            open(os.path.join(folder, "screen.txt"), "w") as screen:
        start = time.monotonic()
        p = subprocess.run(["/usr/bin/time", "-f", "%U %S %M %R", "-o", usage, exe], cwd=folder,
                           stdin=stdin, stdout=screen, stderr=subprocess.STDOUT, env=env)
        r["wall"] = time.monotonic() - start
    r["status"] = p.returncode
    with open(usage) as f:
        user, system, kb, faults = f.read().split("\n")[-2].split()  # the last line
    r["cpu"] = float(user) + float(system)
    r["peak"] = int(kb) * 1024 / 1e6
    r["faults"] = int(faults)
    r.update(read_trace(os.path.join(folder, "trace.txt")))
    r["answers"] = answers(folder)
    return r


def read_trace(path):
    """Counts and first/later factorisations from the trace library's lines:
    job t0 t1 n nnz rss0 rss1 peak flops delayed icntl18 faults."""
    if not os.path.exists(path):
        return {}
    jobs, factor = {}, []
    with open(path) as f:
        for line in f:
            w = line.split()
            if len(w) < 11:
                continue
            job = int(w[0])
            jobs[job] = jobs.get(job, 0) + 1
            faults = int(w[11]) if len(w) > 11 else None  # older libraries: no faults
            if job == 2:
                factor.append((float(w[2]) - float(w[1]), faults, jobs.get(1, 0)))
    r = {"analyses": jobs.get(1, 0), "factorisations": jobs.get(2, 0),
         "solutions": jobs.get(3, 0)}
    # The first factorisation after each analysis, and the others.
    seen, first, later = set(), [], []
    for t, faults, analysis in factor:
        (later if analysis in seen else first).append((t, faults))
        seen.add(analysis)
    if first:
        r["first_s"], r["first_faults"] = first[0]
    if later:
        r["later_s"] = statistics.median(t for t, _ in later)
        if later[0][1] is not None:
            r["later_faults"] = statistics.median(f for _, f in later)
    return r


def answers(folder):
    """A digest of every file the run wrote, the listing without the lines
    that measure the run."""
    h = hashlib.md5()
    for name in sorted(os.listdir(folder)):
        if name in ("screen.txt", "answers.txt", "usage.txt", "trace.txt", "deck.dat",
                    "flowfe.lock"):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        if name.endswith(".lst"):
            data = b"".join(line for line in data.splitlines(True)
                            if not any(m.encode() in line for m in MEASURED_LINES))
        h.update(name.encode() + b"\0" + data)
    return h.hexdigest()


def spread(values, fmt):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    return (fmt % statistics.median(values)) + " (" + (fmt % min(values)) + "-" + \
        (fmt % max(values)) + ")"


def report(case, builds, runs):
    print(f"\n{case}")
    print(f"  {'build':<28} {'status':>6} {'user+sys s':>20} {'wall s':>20} {'peak MB':>20} "
          f"{'faults':>24} {'an/fa/so':>9} {'first fact. s':>13} {'faults':>7} "
          f"{'later s':>7} {'faults':>6}")
    for b in builds:
        rs = runs[b]
        statuses = sorted({r["status"] for r in rs})
        counts = "-"
        if "factorisations" in rs[0]:
            counts = f"{rs[0]['analyses']}/{rs[0]['factorisations']}/{rs[0]['solutions']}"
        print(f"  {b[-28:]:<28} {','.join(map(str, statuses)):>6} "
              f"{spread([r['cpu'] for r in rs], '%.2f'):>20} "
              f"{spread([r['wall'] for r in rs], '%.2f'):>20} "
              f"{spread([r['peak'] for r in rs], '%.1f'):>20} "
              f"{spread([r['faults'] for r in rs], '%.0f'):>24} {counts:>9} "
              f"{spread([r.get('first_s') for r in rs], '%.3f').split()[0]:>13} "
              f"{spread([r.get('first_faults') for r in rs], '%.0f').split()[0]:>7} "
              f"{spread([r.get('later_s') for r in rs], '%.3f').split()[0]:>7} "
              f"{spread([r.get('later_faults') for r in rs], '%.0f').split()[0]:>6}")
    base = builds[0]
    for b in builds[1:]:
        ratios = []
        for key in ("cpu", "wall", "peak", "faults"):
            pairs = [n[key] / o[key] for o, n in zip(runs[base], runs[b]) if o[key] > 0]
            med = statistics.median(r[key] for r in runs[b]) / \
                statistics.median(r[key] for r in runs[base])
            ratios.append(f"{key} {med:.3f} ({min(pairs):.3f}-{max(pairs):.3f})")
        same = {r["answers"] for r in runs[b]} == {r["answers"] for r in runs[base]} and \
            len({r["answers"] for r in runs[b]}) == 1
        print(f"  {b[-28:]:<28} / first: " + ", ".join(ratios) +
              f"; answers {'the same' if same else 'DIFFER'}")
    loads = [r["load"] for b in builds for r in runs[b]]
    print(f"  load {min(loads):.1f} to {max(loads):.1f} (median {statistics.median(loads):.1f})")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("builds", nargs="+", help="build folders and cases")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--keep", help="keep the runs' folders under DIR")
    ap.add_argument("--no-trace", action="store_true")
    ap.add_argument("--trace-lib")
    a = ap.parse_intermixed_args()
    builds = [b for b in a.builds if os.path.isdir(b)]
    cases = [c for c in a.builds if not os.path.isdir(c)] or DEFAULT_CASES
    if not builds:
        sys.exit("no build folder given")
    builds = [os.path.abspath(b) for b in builds]
    trace = None
    if not a.no_trace:
        trace = os.path.abspath(a.trace_lib) if a.trace_lib else next(
            (p for p in (os.path.join(b, "bench", "libflowfe_mumps_trace.so") for b in builds)
             if os.path.exists(p)), None)
    work = a.keep or tempfile.mkdtemp(prefix="flowfe-whole-")
    os.makedirs(work, exist_ok=True)
    print(f"whole runs, {a.rounds} rounds, builds: " + ", ".join(builds))
    print(f"trace library: {trace or 'none'}; started {time.strftime('%Y-%m-%d %H:%M:%S')}, "
          f"load {load():.1f}, {os.cpu_count()} processors")
    runs = {c: {b: [] for b in builds} for c in cases}
    decks = {}
    for k, c in enumerate(cases):
        decks[c] = os.path.join(work, f"case{k}.dat")
        write_deck(c, decks[c])
    for rnd in range(a.rounds):
        for k, c in enumerate(cases):
            for j, b in enumerate(builds):
                folder = os.path.join(work, f"case{k}", f"build{j}", f"round{rnd}")
                runs[c][b].append(run_once(os.path.join(b, "flowfe"), decks[c], folder, trace))
    for c in cases:
        report(c, builds, runs[c])
    print(f"\nended {time.strftime('%Y-%m-%d %H:%M:%S')}, load {load():.1f}")
    if not a.keep:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
