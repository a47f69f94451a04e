#!/usr/bin/env bash
# Sets up, builds and runs every test: the Release build, the input-stage
# fuzzer over its saved inputs and for a short campaign, then the unit tests
# again under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS=$(nproc --all)
(cd build && ctest --output-on-failure -j "$JOBS")
bash scripts/fuzz.sh 60
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFLOWFE_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$JOBS"
(cd build-asan && ctest --output-on-failure -j "$JOBS" -LE slow)
