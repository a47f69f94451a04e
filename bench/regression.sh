#!/bin/sh
# The regression table of the numerics: runs the decks users run (blood in SI
# and CGS units on penalty bricks and mixed 5-node tetrahedra, the axisymmetric
# penalty pipe, Kovasznay flow, a Casson duct, two-region singular decks,
# modified Newton, pulsatile and starting transients, diverging Newton
# iterations; skyline and sparse paths) with two builds side by side and
# prints per deck:
#   exit status (old, new), iterations (old, new), the largest distance of
#   each answer's velocity from the reference over the reference's largest
#   velocity, over all the steps of a transient (the reference: the same
#   deck at PENALT 1e6 x viscosity-scale, or as the deck's row says, new
#   build), the largest accuracy the new build states, the time ratio
#   new/old (user + system time) and the peak-memory ratio new/old.
# Each deck runs three times with each build, the builds alternating (old,
# new, old, new, old, new), so that a change in the machine's load falls on
# both; the ratios are those of the medians of three, and t_range and m_range
# the least and the largest ratio of the three pairs (old run k, new run k).
# Status, iterations and distances are the first pair's; a later run whose
# status or iterations differ from its first is marked with a '*'.
#
#   bench/regression.sh OLD_BUILD NEW_BUILD [--large] [--mpi N]
#
# Every deck runs three times a side; --large adds the 47k-equation ducts
# (24^3 bricks) and a 12^3 tetrahedral duct.  --mpi N also runs the sparse
# decks under NEW_BUILD/flowfe-mpi on N processes (mpirun on PATH).
set -u
here=$(cd "$(dirname "$0")" && pwd)
old=$(cd "$1" && pwd); new=$(cd "$2" && pwd); shift 2
large=0; mpi=0
while [ $# -gt 0 ]; do
  case $1 in
    --large) large=1 ;;
    --mpi) mpi=$2; shift ;;
  esac
  shift
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gen=$here/regression_decks.py

# run EXE DIR GENERATOR-ARGS...: runs one deck in DIR; leaves status, time
# (user + system seconds and peak KB) and the screen there.
run() {
  exe=$1; dir=$2; shift 2
  mkdir -p "$dir"
  python3 "$gen" "$@" > "$dir/deck.dat"
  (cd "$dir" && printf 'deck.dat\n\n\n\n\n\n' |
     /usr/bin/time -f '%U %S %M' -o time.txt $exe > screen.txt 2>&1; echo $? > status.txt)
}

# The decks: name | generator arguments | reference arguments (same mesh).
decks() {
  cat <<'EOF'
duct-si-12-1e8|duct 12 si 1e8|duct 12 si 3.5e3
duct-si-12-1e9|duct 12 si 1e9|duct 12 si 3.5e3
duct-si-12-1e9-sparse|duct 12 si 1e9 --sparse|duct 12 si 3.5e3
duct-si-12-1e10|duct 12 si 1e10|duct 12 si 3.5e3
duct-si-12-1e10-sparse|duct 12 si 1e10 --sparse|duct 12 si 3.5e3
duct-cgs-12-1e9|duct 12 cgs 1e9|duct 12 cgs 3.5e4
duct-cgs-12-1e10|duct 12 cgs 1e10|duct 12 cgs 3.5e4
duct-cgs-12-1e10-sparse|duct 12 cgs 1e10 --sparse|duct 12 cgs 3.5e4
tet5-si-6|duct 6 si 0 --tet|duct 6 si 0 --tet
tet5-si-6-sparse|duct 6 si 0 --tet --sparse|duct 6 si 0 --tet
tet5-cgs-6-sparse|duct 6 cgs 0 --tet --sparse|duct 6 cgs 0 --tet
pipe-20x40-1e8|pipe 20 40 1e8 0.005 0.05 --force|pipe 20 40 3.5e3 0.005 0.05 --force
pipe-20x40-1e9|pipe 20 40 1e9 0.005 0.05 --force|pipe 20 40 3.5e3 0.005 0.05 --force
pipe-20x40-1e9-sparse|pipe 20 40 1e9 0.005 0.05 --force --sparse|pipe 20 40 3.5e3 0.005 0.05 --force
pipe-20x40-1e10|pipe 20 40 1e10 0.005 0.05 --force|pipe 20 40 3.5e3 0.005 0.05 --force
pipe-inflow-20x40-1e10|pipe 20 40 1e10|pipe 20 40 3.5e3
kovasznay-re40-1e10|kovasznay 24 32 40 1e-3 1e10|kovasznay 24 32 40 1e-3 1e6
kovasznay-re100-1e12|kovasznay 24 32 100 1e-3 1e12|kovasznay 24 32 100 1e-3 1e6
kovasznay-re100-1e12-sparse|kovasznay 24 32 100 1e-3 1e12 --sparse|kovasznay 24 32 100 1e-3 1e6
casson-cgs-8-1e8|casson 8 1e8|casson 8 3.5e4
tworegion-quad|tworegion quad|
tworegion-quad-force-mband|tworegion quad --force --mband|
tworegion-quad-sparse|tworegion quad --sparse|
tworegion-hex|tworegion hex|
tworegion-hex-force-sparse|tworegion hex --force --sparse|
kovasznay-re100-1e13|kovasznay 24 32 100 1e-3 1e13|kovasznay 24 32 100 1e-3 1e6
kovasznay-re100-1e13-sparse|kovasznay 24 32 100 1e-3 1e13 --sparse|kovasznay 24 32 100 1e-3 1e6
kovasznay-re100-2e12|kovasznay 24 32 100 1e-3 2e12|kovasznay 24 32 100 1e-3 1e6
kovasznay-cn-ifact1-1e12|kovasznay 24 32 100 1e-3 1e12 --steps 1 --dt 0.09 --ifact1 --maxit 300|kovasznay 24 32 100 1e-3 1e9 --steps 1 --dt 0.09 --epstr 1e-10 --maxit 300
kovasznay-cn-ifact1-2e12|kovasznay 24 32 100 1e-3 2e12 --steps 1 --dt 0.085 --ifact1 --maxit 300|kovasznay 24 32 100 1e-3 1e9 --steps 1 --dt 0.085 --epstr 1e-10 --maxit 300
kovasznay-cn-ifact1-1e11|kovasznay 24 32 100 1e-3 1e11 --steps 1 --dt 0.085 --ifact1 --maxit 300|kovasznay 24 32 100 1e-3 1e9 --steps 1 --dt 0.085 --epstr 1e-10 --maxit 300
casson-cgs-2x8x8-1e9|casson 8 1e9 --nz 2 --maxit 300|casson 8 1e6 --nz 2 --maxit 300 --epstr 1e-10
casson-cgs-2x8x8-3e11|casson 8 3e11 --nz 2 --maxit 300|casson 8 1e6 --nz 2 --maxit 300 --epstr 1e-10
casson-cgs-2x8x8-3e11-sparse|casson 8 3e11 --nz 2 --maxit 300 --sparse|casson 8 1e6 --nz 2 --maxit 300 --epstr 1e-10
pipe-pulse-10x20-1e9|pipe 10 20 1e9 0.005 0.05 --force --steps 40 --dt 1.0 --pulse 4.0|pipe 10 20 1e6 0.005 0.05 --force --steps 40 --dt 1.0 --pulse 4.0
pipe-pulse-10x20-1e9-sparse|pipe 10 20 1e9 0.005 0.05 --force --steps 40 --dt 1.0 --pulse 4.0 --sparse|pipe 10 20 1e6 0.005 0.05 --force --steps 40 --dt 1.0 --pulse 4.0
pipe-pulse-10x20-1e10-sparse|pipe 10 20 1e10 0.005 0.05 --force --steps 40 --dt 0.25 --pulse 1.0 --sparse|pipe 10 20 1e6 0.005 0.05 --force --steps 40 --dt 0.25 --pulse 1.0
pipe-pulse-10x20-1e9-theta23|pipe 10 20 1e9 0.005 0.05 --force --steps 40 --dt 1.0 --pulse 4.0 --ialfa 3|pipe 10 20 1e6 0.005 0.05 --force --steps 40 --dt 1.0 --pulse 4.0 --ialfa 3
duct-t-si-8x8x4-1e9-sparse|duct 8 si 1e9 --nz 4 --steps 40 --dt 0.5 --sparse|duct 8 si 1e6 --nz 4 --steps 40 --dt 0.5 --sparse
duct-t-si-8x8x4-1e9|duct 8 si 1e9 --nz 4 --steps 40 --dt 0.5|duct 8 si 1e6 --nz 4 --steps 40 --dt 0.5 --sparse
duct-t-si-4x8x8-1e9-sparse|duct 4 si 1e9 --ny 8 --nz 8 --steps 40 --dt 0.5 --sparse|duct 4 si 1e6 --ny 8 --nz 8 --steps 40 --dt 0.5 --sparse
duct-t-si-4x8x8-1e9|duct 4 si 1e9 --ny 8 --nz 8 --steps 40 --dt 0.5|duct 4 si 1e6 --ny 8 --nz 8 --steps 40 --dt 0.5 --sparse
pipe-cgs-10x30-1e10|pipe 10 30 1e10 1.0 30 --cgs --force|pipe 10 30 3.5e4 1.0 30 --cgs --force
pipe-cgs-10x30-1e11|pipe 10 30 1e11 1.0 30 --cgs --force|pipe 10 30 3.5e4 1.0 30 --cgs --force
pipe-cgs-10x30-4e9|pipe 10 30 4e9 1.0 30 --cgs --force|pipe 10 30 3.5e4 1.0 30 --cgs --force
pipe-cgs-inflow-10x30-1e10|pipe 10 30 1e10 1.0 30 --cgs|pipe 10 30 3.5e4 1.0 30 --cgs
cavity-re1000|cavity 32 1000 1e10|
cavity-re2000|cavity 32 2000 1e10|
duct-si-4mm-8x8x16-1e9-sparse|duct 8 si 1e9 --nz 16 --side 0.004 --length 0.004 --sparse|duct 8 si 3.5e3 --nz 16 --side 0.004 --length 0.004 --sparse --epstr 1e-10
duct-si-4mm-12x12x24-1e9-sparse|duct 12 si 1e9 --nz 24 --side 0.004 --length 0.004 --sparse|duct 12 si 3.5e3 --nz 24 --side 0.004 --length 0.004 --sparse --epstr 1e-10
duct-si-16x16x32-1e9-sparse|duct 16 si 1e9 --nz 32 --sparse|duct 16 si 3.5e3 --nz 32 --sparse --epstr 1e-10
duct-cgs-16-1e10-sparse|duct 16 cgs 1e10 --sparse|duct 16 cgs 3.5e4 --sparse --epstr 1e-10
duct-cgs-20-1e10-sparse|duct 20 cgs 1e10 --sparse|duct 20 cgs 3.5e4 --sparse --epstr 1e-10
pipe-10-periods-1e9-theta1|pipe 10 20 1e9 0.005 0.05 --force --steps 200 --dt 0.05 --pulse 1.0 --ialfa 1|pipe 10 20 3.5e3 0.005 0.05 --force --steps 200 --dt 0.05 --pulse 1.0 --ialfa 1 --epstr 1e-11
pipe-10-periods-1e9-cn|pipe 10 20 1e9 0.005 0.05 --force --steps 200 --dt 0.05 --pulse 1.0|pipe 10 20 3.5e3 0.005 0.05 --force --steps 200 --dt 0.05 --pulse 1.0 --epstr 1e-11
pipe-10-periods-1e9-cn-sparse|pipe 10 20 1e9 0.005 0.05 --force --steps 200 --dt 0.05 --pulse 1.0 --sparse|pipe 10 20 3.5e3 0.005 0.05 --force --steps 200 --dt 0.05 --pulse 1.0 --epstr 1e-11
pipe-10-periods-1e9-theta23|pipe 10 20 1e9 0.005 0.05 --force --steps 200 --dt 0.05 --pulse 1.0 --ialfa 3|pipe 10 20 3.5e3 0.005 0.05 --force --steps 200 --dt 0.05 --pulse 1.0 --ialfa 3 --epstr 1e-11
pipe-10-periods-6e9-cn|pipe 10 20 6e9 0.005 0.05 --force --steps 200 --dt 0.05 --pulse 1.0|pipe 10 20 3.5e3 0.005 0.05 --force --steps 200 --dt 0.05 --pulse 1.0 --epstr 1e-11
pipe-10-periods-3e10-cn|pipe 10 20 3e10 0.005 0.05 --force --steps 200 --dt 0.05 --pulse 1.0|pipe 10 20 3.5e3 0.005 0.05 --force --steps 200 --dt 0.05 --pulse 1.0 --epstr 1e-11
pipe-1200-steps-1e10|pipe 10 20 1e10 0.005 0.05 --force --steps 1200 --dt 0.0025 --pulse 1.0|pipe 10 20 3.5e3 0.005 0.05 --force --steps 1200 --dt 0.0025 --pulse 1.0 --epstr 1e-11
kovasznay-cn-ifact1-8e12-dt003|kovasznay 24 32 100 1e-3 8e12 --steps 1 --dt 0.03 --ifact1 --maxit 300|kovasznay 24 32 100 1e-3 1e9 --steps 1 --dt 0.03 --epstr 1e-10 --maxit 300
kovasznay-cn-ifact1-8e12-dt003-sparse|kovasznay 24 32 100 1e-3 8e12 --steps 1 --dt 0.03 --ifact1 --maxit 300 --sparse|kovasznay 24 32 100 1e-3 1e9 --steps 1 --dt 0.03 --epstr 1e-10 --maxit 300
kovasznay-cn-ifact1-4e12-dt003|kovasznay 24 32 100 1e-3 4e12 --steps 1 --dt 0.03 --ifact1 --maxit 300|kovasznay 24 32 100 1e-3 1e9 --steps 1 --dt 0.03 --epstr 1e-10 --maxit 300
casson-cgs-8-1e10|casson 8 1e10 --maxit 300|casson 8 1e6 --maxit 300 --epstr 1e-10
casson-cgs-8-1e10-sparse|casson 8 1e10 --maxit 300 --sparse|casson 8 1e6 --maxit 300 --epstr 1e-10
casson-cgs-8x8x16-1e10-sparse|casson 8 1e10 --nz 16 --maxit 300 --sparse|casson 8 1e6 --nz 16 --maxit 300 --epstr 1e-10 --sparse
pipe-cgs-20x60-1e10-sparse|pipe 20 60 1e10 1.0 30 --cgs --force --sparse|pipe 20 60 3.5e4 1.0 30 --cgs --force --epstr 1e-10 --sparse
EOF
  if [ "$large" = 1 ]; then
    cat <<'EOF'
duct-si-24-1e9-sparse|duct 24 si 1e9 --sparse|duct 24 si 3.5e3 --sparse
duct-cgs-24-1e10-sparse|duct 24 cgs 1e10 --sparse|duct 24 cgs 3.5e4 --sparse
duct-si-24-2p9e12-sparse|duct 24 si 1e10 --sparse|duct 24 si 3.5e3 --sparse
tet5-si-12-sparse|duct 12 si 0 --tet --sparse|duct 12 si 0 --tet --sparse
EOF
  fi
}

iters() { grep -c 'ITER=' "$1/screen.txt"; }
# The user + system seconds and the peak KB of a run.
# (The last line of time.txt: a run that exits nonzero has a line before it.)
cpu() { tail -n 1 "$1/time.txt" 2>/dev/null | awk '{ printf "%.2f", $1 + $2 }'; }
peak() { tail -n 1 "$1/time.txt" 2>/dev/null | awk '{ print $3 }'; }
# compare FIGURE DIR: the ratio of the medians of three new/old of FIGURE
# (cpu or peak) of DIR/old.K and DIR/new.K, then the least and the largest
# ratio of the pairs, as "RATIO LOW-HIGH" ("- -" without figures).
compare() {
  for k in 1 2 3; do echo "$($1 "$2/old.$k") $($1 "$2/new.$k")"; done | awk '
    { o[NR] = $1; n[NR] = $2; if ($1 + 0 > 0 && $2 + 0 > 0) r[++m] = $2 / $1 }
    function med(a, x, y, z) { x = a[1]; y = a[2]; z = a[3]
      return x > y ? (y > z ? y : (x > z ? z : x)) : (x > z ? x : (y > z ? z : y)) }
    END { if (m < 3) { print "- -"; exit }
          lo = r[1]; hi = r[1]; for (k = 2; k <= 3; ++k) { if (r[k] < lo) lo = r[k]; if (r[k] > hi) hi = r[k] }
          printf "%.2f %.2f-%.2f\n", med(n) / med(o), lo, hi }'
}
# The status (or iterations) of the first run, with '*' when a later run of
# the same build differs.
same() {
  first=$($1 "$2.1"); mark=""
  for k in 2 3; do [ "$($1 "$2.$k")" = "$first" ] || mark="*"; done
  echo "$first$mark"
}
status() { cat "$1/status.txt"; }
# The largest accuracy a run states ("ACCURATE TO ABOUT", "CARRY CAME TO").
stated() {
  grep -o -E '(ACCURATE TO ABOUT|CARRY CAME TO) *[0-9.E+-]+' "$1/screen.txt" 2>/dev/null |
    awk '{ v = $NF + 0; if (v > m) m = v } END { if (m > 0) printf "%.2e", m; else print "-" }'
}
distance() {
  [ -n "$2" ] && [ -f "$2/deck.lst" ] && [ -f "$1/deck.lst" ] || { echo -; return; }
  python3 "$here/listing_velocities.py" "$1/deck.lst" "$2/deck.lst" | cut -d' ' -f3
}

printf '%-38s %5s %5s %5s %5s %10s %10s %9s %6s %9s %6s %9s\n' deck ex_o ex_n it_o it_n dist_o \
  dist_n stated_n time t_range mem m_range
decks | while IFS='|' read -r name args refargs; do
  d=$work/$name
  ref=""
  if [ -n "$refargs" ]; then
    ref=$work/ref-$(echo "$refargs" | tr ' ' '_')
    [ -d "$ref" ] || run "$new/flowfe" "$ref" $refargs
  fi
  for k in 1 2 3; do
    run "$old/flowfe" "$d/old.$k" $args
    run "$new/flowfe" "$d/new.$k" $args
  done
  set -- $(compare cpu "$d") $(compare peak "$d")
  printf '%-38s %5s %5s %5s %5s %10s %10s %9s %6s %9s %6s %9s\n' "$name" \
    "$(same status "$d/old")" "$(same status "$d/new")" "$(same iters "$d/old")" \
    "$(same iters "$d/new")" "$(distance "$d/old.1" "$ref")" "$(distance "$d/new.1" "$ref")" \
    "$(stated "$d/new.1")" "$1" "$2" "$3" "$4"
  if [ "$mpi" -gt 0 ] && echo "$args" | grep -q -- --sparse; then
    run "mpirun -n $mpi $new/flowfe-mpi" "$d/mpi" $args
    printf '%-38s %5s %5s %5s %5s %10s %10s %9s\n' "  flowfe-mpi -n $mpi" - \
      "$(cat "$d/mpi/status.txt")" - "$(iters "$d/mpi")" - "$(distance "$d/mpi" "$ref")" \
      "$(stated "$d/mpi")"
  fi
done
