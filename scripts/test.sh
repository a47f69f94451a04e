#!/usr/bin/env bash
# Sets up, builds and runs every test: the Release build with warnings as
# errors and the benchmarks built (not run), the input-stage fuzzer over its
# saved inputs and for a short campaign, then the unit tests again under
# AddressSanitizer and UBSan (warnings as errors too).  Once the tree has been
# formatted with .clang-format (the marker .clang-format-enforced), the
# sources are checked against it after the build; the manual's relative links
# and anchors are checked (scripts/check_links.py), and the layout of src/ (no
# include points up, no name defined twice: scripts/check_layout.py), and
# that pages and comments do not narrate history (scripts/check_history.py);
# then
# clang-tidy checks src/ with the project's .clang-tidy files
# (scripts/tidy.sh), any finding failing the run.
set -euo pipefail
cd "$(dirname "$0")/.."
FLOWFE_CMAKE_ARGS="-DFLOWFE_WERROR=ON -DFLOWFE_BENCH=ON" bash scripts/setup.sh
if [ -e .clang-format-enforced ]; then
  find src tests bench \( -name '*.cpp' -o -name '*.hpp' \) -print0 |
    xargs -0 clang-format --dry-run --Werror
fi
python3 scripts/check_links.py
python3 scripts/check_layout.py
python3 scripts/check_history.py
bash scripts/tidy.sh build
JOBS=$(nproc --all)
(cd build && ctest --output-on-failure -j "$JOBS")
bash scripts/fuzz.sh 60
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFLOWFE_SANITIZE=ON \
  -DFLOWFE_WERROR=ON >/dev/null
cmake --build build-asan -j "$JOBS"
(cd build-asan && ctest --output-on-failure -j "$JOBS" -LE slow)
