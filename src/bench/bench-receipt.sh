#!/usr/bin/env bash
# Pay to receipt in the product shell (goal: under 300 ms end to end), beside `lp` of the same
# receipt as a PDF, on a queue of a private cupsd; prints the medians and the split (deal
# answer, order detail, drawing, print command). Holds the API address lock while it runs.
#
#   src/bench/bench-receipt.sh [BUILD_DIR] [ROUNDS]     (default build, 30)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build_dir="$(realpath "${1:-$root/build}")"
rounds="${2:-30}"
shell="$build_dir/src/korva-store-admin"
server="$build_dir/server/korva-server"
ui="$root/dist-desktop"

dir="$(mktemp -d /tmp/korva-bench.XXXXXX)"
rmdir "$dir"
trap '"$root/src/print/testing/private-cupsd.sh" stop "$dir"; rm -rf "$dir"' EXIT
"$root/src/print/testing/private-cupsd.sh" start "$dir" korva-bench >/dev/null
export CUPS_SERVER="$dir/cups.sock" KORVA_CUPSD_OUT="$dir/out"
cd "$root/src/e2e"
KORVA_E2E_SHELL="$shell" KORVA_SERVER_BIN="$server" KORVA_E2E_UI_DIR="$ui" \
  flock -w 3000 /tmp/korva-port-8080.lock node desktop/receipt_bench.mjs korva-bench "$rounds"
