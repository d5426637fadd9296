#!/usr/bin/env bash
# Silent printing speed, on a queue of a private cupsd, side by side with `lp` submitting the
# same receipt already rendered as a PDF (goal: ratio <= 1.5):
#   1. the print_receipt_silent command in process, from the JSON text of its arguments to
#      the outcome (korva_print_bench);
#   2. through the shell: invoke() in the page to the outcome, over WebKitWebDriver under a
#      private Xvfb (skipped when node or the test shell is missing).
#
#   src/print/bench/bench-print.sh [BUILD_DIR] [ROUNDS]     (default build-print, 20)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build_dir="$(realpath "${1:-$root/build-print}")"
rounds="${2:-20}"

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_BUILD_SERVER=OFF
fi
cmake --build "$build_dir" --target korva_print_bench
bench="$(find "$build_dir" -type f -name korva_print_bench -perm -u+x | head -n 1)"
if cmake --build "$build_dir" --target korva-store-admin-e2e >/dev/null 2>&1; then
  shell="$(find "$build_dir" -type f -name korva-store-admin-e2e -perm -u+x | head -n 1)"
else
  shell=""
fi

dir="$(mktemp -d /tmp/korva-bench.XXXXXX)"
rmdir "$dir"
trap '"$here/../testing/private-cupsd.sh" stop "$dir"; rm -rf "$dir"' EXIT
"$here/../testing/private-cupsd.sh" start "$dir" korva-bench >/dev/null
export CUPS_SERVER="$dir/cups.sock" KORVA_CUPSD_OUT="$dir/out"

echo "== in process"
"$bench" korva-bench "$rounds"
if [ -n "$shell" ] && command -v node >/dev/null && [ -d "$root/src/e2e/node_modules" ]; then
  echo "== through the shell"
  (cd "$root/src/e2e" && KORVA_E2E_SHELL="$shell" node print/bench_bridge.mjs korva-bench "$rounds")
fi
