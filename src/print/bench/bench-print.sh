#!/usr/bin/env bash
# Silent printing speed: the print_receipt_silent bridge call (JSON text in, outcome out)
# for a 438 × 1200 receipt against `lp` of the same receipt already rendered, on a queue of
# a private cupsd, side by side in one run. Goal: ratio <= 1.5.
#
#   src/print/bench/bench-print.sh [BUILD_DIR] [ROUNDS]     (default build-print, 20)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build_dir="${1:-$root/build-print}"
rounds="${2:-20}"

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_BUILD_SERVER=OFF
fi
cmake --build "$build_dir" --target korva_print_bench
bench="$(find "$build_dir" -type f -name korva_print_bench -perm -u+x | head -n 1)"

dir="$(mktemp -d /tmp/korva-bench.XXXXXX)"
rmdir "$dir"
trap '"$here/../testing/private-cupsd.sh" stop "$dir"; rm -rf "$dir"' EXIT
"$here/../testing/private-cupsd.sh" start "$dir" korva-bench >/dev/null
CUPS_SERVER="$dir/cups.sock" "$bench" korva-bench "$rounds"
