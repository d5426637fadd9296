#!/usr/bin/env bash
# stock/history by words over a large catalogue and journal, side by side with the same query
# run straight on the same database (not part of ctest).
#
#   bash server/bench/stock_bench.sh [BUILD_DIR] [sqlite|postgres] [ITEMS] [ROUNDS]
#
# Builds korva-server and korva_stock_history_bench in BUILD_DIR (default build), seeds ITEMS
# items (default 100000) with 20 movements each into a fresh database (PostgreSQL: a throwaway
# cluster started and stopped here) and prints p50/p99 of both and their ratio (goal: HTTP
# p99 under 50 ms on SQLite).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
database="${2:-sqlite}"
items="${3:-100000}"
rounds="${4:-400}"

cmake --build "$build" --target korva-server korva_stock_history_bench >/dev/null
server="$build/server/korva-server"
bench="$build/server/bench/korva_stock_history_bench"

args=(--server "$server" --products "$items" --rounds "$rounds")
if [ "$database" = "postgres" ]; then
  cluster="$(mktemp -d /tmp/korva-stock-bench-pg.XXXXXX)"
  trap 'bash "$here/../tests/api/pg_fixture.sh" stop "$cluster"' EXIT
  bash "$here/../tests/api/pg_fixture.sh" start "$cluster"
  port="$(cat "$cluster/port")"
  bin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
  "$bin/createdb" -h 127.0.0.1 -p "$port" -U korva korva_bench
  args+=(--db "postgresql://korva@127.0.0.1:$port/korva_bench")
fi
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$bench" "${args[@]}"
