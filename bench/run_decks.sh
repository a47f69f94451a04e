#!/bin/sh
# Whole-run benchmark: generates a hexahedral and a nine-node channel deck,
# runs flowfe on each with the skyline and with the sparse path, and on the
# example deck of the square duct (21-node hexahedra), and prints the wall
# time, the peak memory, the number of equilibrium iterations of the first
# pass and the wall time per iteration.
#
#   bench/run_decks.sh [build-dir] [NX NY NZ] [QX QY]
# defaults: build, hexahedra 10 10 20, nine-node quadrilaterals 80 20.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
build=$(cd "$build" && pwd)
nx=${2:-10}; ny=${3:-10}; nz=${4:-20}
qx=${5:-80}; qy=${6:-20}
exe=$build/flowfe
[ -x "$exe" ] || { echo "no $exe; build first"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The example deck with ISPARS (the last word of the control card, the card
# after the comment naming it) set to 1.
sparse_example() {
  awk 'prev ~ /ISPARS/ && $0 !~ /^C/ { sub(/    0$/, "    1") } { print; if ($0 ~ /^C/) prev = $0; else prev = "" }' "$1"
}

printf '%-28s %-8s %10s %12s %6s %14s %s\n' deck path wall_s peak_MB iters s_per_iter status
for kind in hex quad9 duct3d; do
  for path in skyline sparse; do
    dir=$work/$kind-$path
    mkdir -p "$dir"
    flag=""; [ "$path" = sparse ] && flag=--sparse
    case $kind in
      hex)
        python3 "$here/make_channel_deck.py" hex "$nx" "$ny" "$nz" $flag > "$dir/deck.dat"
        name="hex8 ${nx}x${ny}x${nz}" ;;
      quad9)
        python3 "$here/make_channel_deck.py" quad9 "$qx" "$qy" $flag > "$dir/deck.dat"
        name="quad9 ${qx}x${qy}" ;;
      duct3d)
        if [ "$path" = sparse ]; then
          sparse_example "$here/../examples/duct3d.dat" > "$dir/deck.dat"
        else
          cp "$here/../examples/duct3d.dat" "$dir/deck.dat"
        fi
        name="hex21 duct3d.dat 4x4x2" ;;
    esac
    # Console answers: the deck name, then the default listing and graphics names.
    (cd "$dir" && printf 'deck.dat\n\n\n' | /usr/bin/time -f '%e %M' -o time.txt \
        "$exe" > screen.txt 2>&1)
    rc=$?
    read -r wall kb < "$dir/time.txt" 2>/dev/null || { wall=0; kb=0; }
    case "$wall" in [0-9]*) ;; *) wall=$(tail -n 1 "$dir/time.txt" | cut -d' ' -f1); kb=$(tail -n 1 "$dir/time.txt" | cut -d' ' -f2);; esac
    # Every assembly and solve prints " ITER= k"; each pass starts at 0 and
    # the second pass of these decks has no equations and ends at once.
    iters=$(awk '/ ITER= / { n++; if ($2 == 0) z++ } END { print n - z / 2 }' "$dir/screen.txt")
    per=$(awk -v w="$wall" -v n="$iters" 'BEGIN { if (n > 0) printf "%.3f", w / n; else print "-" }')
    mb=$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')
    status="ok"
    if [ $rc -ne 0 ]; then status="exit $rc: $(grep -v '^ *$' "$dir/screen.txt" | tail -n 1 | cut -c1-60)"; fi
    printf '%-28s %-8s %10s %12s %6s %14s %s\n' "$name" "$path" "$wall" "$mb" "$iters" "$per" "$status"
  done
done
