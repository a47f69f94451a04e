#!/usr/bin/env bash
# Sets up, builds and runs the bundled example deck end to end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/run-example.sh
