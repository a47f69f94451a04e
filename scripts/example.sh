#!/usr/bin/env bash
# Sets up, builds the program and its tools (not the tests: scripts/test.sh
# builds those) and runs the bundled example deck end to end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh flowfe flowfe-tools
bash scripts/run-example.sh
