#!/usr/bin/env bash
# Deal submission over HTTP against the same rows written by the ledger writers directly, and
# pricing of a 50-line trade (not part of ctest).
#
#   bash server/areas/deal/bench/deal_bench.sh [BUILD_DIR] [sqlite|postgres] [ORDERS] [ROUNDS]
#
# PostgreSQL: a throwaway cluster started and stopped here. Use an optimised build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
database="${2:-sqlite}"
orders="${3:-400}"
rounds="${4:-3}"

cmake --build "$build" --target korva-server korva_deal_bench >/dev/null
server="$build/server/korva-server"
bench="$build/server/areas/deal/korva_deal_bench"

args=(--server "$server" --orders "$orders" --rounds "$rounds")
if [ "$database" = "postgres" ]; then
  cluster="$(mktemp -d /tmp/korva-bench-pg.XXXXXX)"
  trap 'bash "$here/../../../tests/api/pg_fixture.sh" stop "$cluster"' EXIT
  bash "$here/../../../tests/api/pg_fixture.sh" start "$cluster"
  port="$(cat "$cluster/port")"
  bin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
  "$bin/createdb" -h 127.0.0.1 -p "$port" -U korva korva_bench
  args+=(--db "postgresql://korva@127.0.0.1:$port/korva_bench")
fi
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$bench" "${args[@]}"
