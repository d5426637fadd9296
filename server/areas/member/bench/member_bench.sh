#!/usr/bin/env bash
# Benchmarks of the member area (not part of ctest):
#   1. member/list searches (mobile prefix and ending, name, card number) over a brand of
#      MEMBERS members (default 1,000,000): p50/p99 over HTTP and of the bare repository
#      call (goal: p99 under 20 ms on SQLite);
#   2. importing a 5000-row workbook against inserting the same rows with plain SQL in one
#      transaction (goal: ratio at most 3).
#
#   bash server/areas/member/bench/member_bench.sh [BUILD_DIR] [sqlite|postgres] [MEMBERS] [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
database="${2:-sqlite}"
members="${3:-1000000}"
rounds="${4:-300}"
import_rounds="${IMPORT_ROUNDS:-5}"

cmake --build "$build" --target korva-server korva_member_bench >/dev/null
server="$build/server/korva-server"
bench="$build/server/areas/member/korva_member_bench"

list_args=(list --server "$server" --members "$members" --rounds "$rounds")
import_args=(import --rounds "$import_rounds")
if [ "$database" = "postgres" ]; then
  cluster="$(mktemp -d /tmp/korva-member-bench-pg.XXXXXX)"
  trap 'bash "$here/../../../tests/api/pg_fixture.sh" stop "$cluster"' EXIT
  bash "$here/../../../tests/api/pg_fixture.sh" start "$cluster"
  port="$(cat "$cluster/port")"
  bin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
  "$bin/createdb" -h 127.0.0.1 -p "$port" -U korva korva_bench
  list_args+=(--db "postgresql://korva@127.0.0.1:$port/korva_bench")
  for round in $(seq 0 $((import_rounds - 1))); do
    for side in import plain; do "$bin/createdb" -h 127.0.0.1 -p "$port" -U korva "korva_imp_${side}${round}"; done
  done
  import_args+=(--db-prefix "postgresql://korva@127.0.0.1:$port/korva_imp")
fi
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== member/list over $members members ($database)"
"$bench" "${list_args[@]}"
echo
echo "== import of 5000 rows against plain SQL ($database)"
"$bench" "${import_args[@]}"
