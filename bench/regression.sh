#!/bin/sh
# The regression table of the numerics: runs the decks users run (blood in SI
# and CGS units on penalty bricks and mixed 5-node tetrahedra, the axisymmetric
# penalty pipe, Kovasznay flow, a Casson duct, two-piece singular decks,
# modified Newton, pulsatile and starting transients, diverging Newton
# iterations; skyline and sparse paths) with two builds side by side and
# prints per deck:
#   exit status (old, new), iterations (old, new), the largest distance of
#   each answer's velocity from the reference over the reference's largest
#   velocity (the reference: the same deck at PENALT 1e6 x viscosity-scale,
#   new build, skyline path), the time ratio new/old and the peak-memory
#   ratio new/old.
#
#   bench/regression.sh OLD_BUILD NEW_BUILD [--large] [--mpi N]
#
# The default set runs in a few minutes on a quiet machine; --large adds the
# 47k-equation ducts (24^3 bricks) and a 12^3 tetrahedral duct, tens of
# minutes.  --mpi N also runs the sparse decks under NEW_BUILD/flowfe-mpi on
# N processes (mpirun on PATH).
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
# (seconds and peak KB) and the screen there.
run() {
  exe=$1; dir=$2; shift 2
  mkdir -p "$dir"
  python3 "$gen" "$@" > "$dir/deck.dat"
  (cd "$dir" && printf 'deck.dat\n\n\n\n\n\n' |
     /usr/bin/time -f '%e %M' -o time.txt $exe > screen.txt 2>&1; echo $? > status.txt)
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
twopiece-quad|twopiece quad|
twopiece-quad-force-mband|twopiece quad --force --mband|
twopiece-quad-sparse|twopiece quad --sparse|
twopiece-hex|twopiece hex|
twopiece-hex-force-sparse|twopiece hex --force --sparse|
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
duct-t-si-4x8x8-1e9-sparse|duct 8 si 1e9 --nz 4 --steps 40 --dt 0.5 --sparse|duct 8 si 1e6 --nz 4 --steps 40 --dt 0.5 --sparse
duct-t-si-4x8x8-1e9|duct 8 si 1e9 --nz 4 --steps 40 --dt 0.5|duct 8 si 1e6 --nz 4 --steps 40 --dt 0.5 --sparse
pipe-cgs-10x30-1e10|pipe 10 30 1e10 1.0 30 --cgs --force|pipe 10 30 3.5e4 1.0 30 --cgs --force
pipe-cgs-10x30-1e11|pipe 10 30 1e11 1.0 30 --cgs --force|pipe 10 30 3.5e4 1.0 30 --cgs --force
pipe-cgs-10x30-4e9|pipe 10 30 4e9 1.0 30 --cgs --force|pipe 10 30 3.5e4 1.0 30 --cgs --force
pipe-cgs-inflow-10x30-1e10|pipe 10 30 1e10 1.0 30 --cgs|pipe 10 30 3.5e4 1.0 30 --cgs
cavity-re1000|cavity 32 1000 1e10|
cavity-re2000|cavity 32 2000 1e10|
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

field() { cut -d' ' -f"$2" "$1" 2>/dev/null || echo -; }
iters() { grep -c 'ITER=' "$1/screen.txt"; }
distance() {
  [ -n "$2" ] && [ -f "$2/deck.lst" ] && [ -f "$1/deck.lst" ] || { echo -; return; }
  python3 "$here/listing_velocities.py" "$1/deck.lst" "$2/deck.lst" | cut -d' ' -f3
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", b / a; else print "-" }'; }

printf '%-28s %5s %5s %5s %5s %10s %10s %6s %6s\n' deck ex_o ex_n it_o it_n dist_o dist_n time mem
decks | while IFS='|' read -r name args refargs; do
  d=$work/$name
  ref=""
  if [ -n "$refargs" ]; then
    ref=$work/ref-$(echo "$refargs" | tr ' ' '_')
    [ -d "$ref" ] || run "$new/flowfe" "$ref" $refargs
  fi
  run "$old/flowfe" "$d/old" $args
  run "$new/flowfe" "$d/new" $args
  to=$(field "$d/old/time.txt" 1); tn=$(field "$d/new/time.txt" 1)
  mo=$(field "$d/old/time.txt" 2); mn=$(field "$d/new/time.txt" 2)
  printf '%-28s %5s %5s %5s %5s %10s %10s %6s %6s\n' "$name" \
    "$(cat "$d/old/status.txt")" "$(cat "$d/new/status.txt")" "$(iters "$d/old")" \
    "$(iters "$d/new")" "$(distance "$d/old" "$ref")" "$(distance "$d/new" "$ref")" \
    "$(ratio "$to" "$tn")" "$(ratio "$mo" "$mn")"
  if [ "$mpi" -gt 0 ] && echo "$args" | grep -q -- --sparse; then
    run "mpirun -n $mpi $new/flowfe-mpi" "$d/mpi" $args
    printf '%-28s %5s %5s %5s %5s %10s %10s\n' "  flowfe-mpi -n $mpi" - \
      "$(cat "$d/mpi/status.txt")" - "$(iters "$d/mpi")" - "$(distance "$d/mpi" "$ref")"
  fi
done
