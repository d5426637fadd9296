#!/usr/bin/env bash
# order/list over a large store, side by side with the repository's own queries on the same
# database (not part of ctest).
#
#   bash server/areas/order/bench/order_bench.sh [BUILD_DIR] [sqlite|postgres] [ORDERS] [ROUNDS]
#
# Builds korva-server and korva_order_list_bench in BUILD_DIR (default build), seeds ORDERS
# orders (default 1000000) over the last year into a fresh database (PostgreSQL: a throwaway
# cluster started and stopped here) and prints p50/p99 of both for every search type with and
# without a 30-day range (goal: HTTP p99 under 50 ms on SQLite).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
database="${2:-sqlite}"
orders="${3:-1000000}"
rounds="${4:-200}"

cmake --build "$build" --target korva-server korva_order_list_bench >/dev/null
args=(--server "$build/server/korva-server" --orders "$orders" --rounds "$rounds")
if [ "$database" = "postgres" ]; then
  cluster="$(mktemp -d /tmp/korva-order-bench-pg.XXXXXX)"
  trap 'bash "$here/../../../tests/api/pg_fixture.sh" stop "$cluster"' EXIT
  bash "$here/../../../tests/api/pg_fixture.sh" start "$cluster"
  port="$(cat "$cluster/port")"
  bin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
  "$bin/createdb" -h 127.0.0.1 -p "$port" -U korva korva_bench
  args+=(--db "postgresql://korva@127.0.0.1:$port/korva_bench")
fi
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/server/areas/order/korva_order_list_bench" "${args[@]}"
