#!/usr/bin/env bash
# The shell's benchmarks, side by side in one run (by hand; not part of ctest):
#   1. every built-in asset served once through the resolver vs read from disk (goal ratio <= 1.5)
#   2. cold start to first page load, shell vs Chromium (goal ratio <= 1.0), and the memory of
#      all their processes (goal ratio <= 0.6)
# Usage: src/bench/bench-shell.sh [build-dir] [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
runs="${2:-5}"
cmake --build "$build" --target korva-shell-asset-bench korva-store-admin-bench >/dev/null
echo "== built-in assets vs disk =="
"$build/src/bench/korva-shell-asset-bench" 30
echo
echo "== cold start and memory: shell vs Chromium =="
python3 "$root/src/bench/startup_bench.py" "$build/src/bench/korva-store-admin-bench" "$runs"
