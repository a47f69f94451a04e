#!/usr/bin/env bash
# Runs build/flowfe on the example deck in a scratch folder and shows where the
# results are.  The console answers: deck name, then blank answers for the
# default listing and graphics names.
set -euo pipefail
cd "$(dirname "$0")/.."
DECK=${1:-examples/channel2d.dat}
OUT=out/$(basename "$DECK" .dat)
rm -rf "$OUT"; mkdir -p "$OUT"
cp "$DECK" "$OUT/"
(cd "$OUT" && printf '%s\n\n\n' "$(basename "$DECK")" | ../../build/flowfe)
echo "results in $OUT:"; ls -l "$OUT"
