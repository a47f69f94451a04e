#!/bin/sh
# Whole-run benchmark: generates a hexahedral and a nine-node channel deck,
# runs flowfe on each with the skyline and with the sparse path, and prints the
# wall time, the peak memory and the number of equilibrium iterations.
#
#   bench/run_decks.sh [build-dir] [NX NY NZ] [QX QY]
# defaults: build, hexahedra 20 20 40, nine-node quadrilaterals 80 20.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
build=$(cd "$build" && pwd)
nx=${2:-20}; ny=${3:-20}; nz=${4:-40}
qx=${5:-80}; qy=${6:-20}
exe=$build/flowfe
[ -x "$exe" ] || { echo "no $exe; build first"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-28s %-8s %10s %12s %6s %14s %s\n' deck path wall_s peak_MB iters s_per_iter status
for kind in hex quad9; do
  for path in skyline sparse; do
    dir=$work/$kind-$path
    mkdir -p "$dir"
    flag=""; [ "$path" = sparse ] && flag=--sparse
    if [ "$kind" = hex ]; then
      python3 "$here/make_channel_deck.py" hex "$nx" "$ny" "$nz" $flag > "$dir/deck.dat"
      name="hex8 ${nx}x${ny}x${nz}"
    else
      python3 "$here/make_channel_deck.py" quad9 "$qx" "$qy" $flag > "$dir/deck.dat"
      name="quad9 ${qx}x${qy}"
    fi
    # Console answers: the deck name, then the default listing and graphics names.
    (cd "$dir" && printf 'deck.dat\n\n\n' | /usr/bin/time -f '%e %M' -o time.txt \
        "$exe" > screen.txt 2>&1)
    rc=$?
    read -r wall kb < "$dir/time.txt" 2>/dev/null || { wall=0; kb=0; }
    case "$wall" in [0-9]*) ;; *) wall=$(tail -n 1 "$dir/time.txt" | cut -d' ' -f1); kb=$(tail -n 1 "$dir/time.txt" | cut -d' ' -f2);; esac
    iters=$(grep -c ' ITER= ' "$dir/screen.txt")
    per=$(awk -v w="$wall" -v n="$iters" 'BEGIN { if (n > 0) printf "%.3f", w / n; else print "-" }')
    mb=$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')
    status="ok"
    if [ $rc -ne 0 ]; then status="exit $rc: $(grep -v '^ *$' "$dir/screen.txt" | tail -n 1 | cut -c1-60)"; fi
    printf '%-28s %-8s %10s %12s %6s %14s %s\n' "$name" "$path" "$wall" "$mb" "$iters" "$per" "$status"
  done
done
