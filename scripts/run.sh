#!/usr/bin/env bash
# Runs the product on this machine: installs what is missing, builds, starts the store
# server on SQLite with a demo store, then opens the desktop shell (or, without a
# display, prints the address of the interface for a browser).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if [ "${KORVA_SKIP_INSTALL:-0}" != "1" ]; then
  bash scripts/install-deps.sh
fi
# Only what runs here: both interface builds, the store server and the shell (no tests or
# benchmarks; the shell only where GTK is installed, as scripts/install-deps.sh does).
BUILD_TARGETS="korva-server korva-store-admin" bash scripts/build.sh

data_dir="${KORVA_DATA_DIR:-$root/.run-data}"
port="${KORVA_PORT:-8080}"
password="${KORVA_DEMO_PASSWORD:-korva123}"
mkdir -p "$data_dir"

server=build/server/korva-server
"$server" migrate --data-dir "$data_dir"
"$server" seed-demo --data-dir "$data_dir" --password "$password"
"$server" serve --data-dir "$data_dir" --listen "127.0.0.1:$port" --web-root web/dist \
  --update-root "$data_dir/updates" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT

echo "Store server on http://127.0.0.1:$port (demo login: see README, password $password)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/src/korva-store-admin ]; then
  build/src/korva-store-admin
else
  echo "No display: open http://127.0.0.1:$port/ in a browser. Ctrl+C stops the server."
  wait "$server_pid"
fi
