#!/usr/bin/env bash
# Fuzzes the input stage: builds the libFuzzer target with clang in
# build-fuzz/, first runs every saved input (the seed decks of tests/fuzz/corpus
# and the crashes kept in tests/fuzz/crashes), then a campaign of the given
# number of seconds (default 60).  A crash, a hang or a sanitizer report ends
# it with a nonzero status and leaves the input in tests/fuzz/crashes.
#   scripts/fuzz.sh [seconds]         FUZZ_JOBS=4 runs four workers
set -euo pipefail
cd "$(dirname "$0")/.."
SECS=${1:-60}
JOBS=${FUZZ_JOBS:-1}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_input
ROOT=$(pwd)
mkdir -p build-fuzz/corpus tests/fuzz/crashes
FUZZ=(build-fuzz/fuzz_input -timeout=20 -rss_limit_mb=4096
      -artifact_prefix="$ROOT/tests/fuzz/crashes/")
# The saved inputs, each once.
SAVED=(tests/fuzz/corpus/* tests/fuzz/crashes/*)
FILES=()
for f in "${SAVED[@]}"; do [ -f "$f" ] && FILES+=("$f"); done
"${FUZZ[@]}" "${FILES[@]}" >build-fuzz/replay.log 2>&1 || {
  tail -40 build-fuzz/replay.log; echo "fuzz: a saved input fails"; exit 1; }
echo "fuzz: ${#FILES[@]} saved inputs replayed"
# The campaign grows build-fuzz/corpus from the seeds.
if [ "$JOBS" -gt 1 ]; then
  (cd build-fuzz && ../"${FUZZ[0]}" "${FUZZ[@]:1}" -max_total_time="$SECS" -jobs="$JOBS" \
     -workers="$JOBS" corpus ../tests/fuzz/corpus)
  grep -h "stat::number_of_executed_units\|Done [0-9]* runs" build-fuzz/fuzz-*.log 2>/dev/null || true
else
  "${FUZZ[@]}" -max_total_time="$SECS" -print_final_stats=1 build-fuzz/corpus tests/fuzz/corpus
fi
