#!/usr/bin/env bash
# Benchmark of the store server with wrk on 127.0.0.1 (2 threads, 32 connections):
# POST /api/store/auth/info with a valid token (session lookup, account and store read)
# against a bare JSON echo route of the same server, measured side by side in one run.
# Reports requests per second, p50/p99 latency and the ratio info/echo (goal: >= 0.5).
#
#   bash server/bench/bench.sh [path/to/korva-server]
# Environment: BENCH_SECONDS (per round, default 10), BENCH_ROUNDS (default 2),
# BENCH_SERVER_THREADS (default 2), BENCH_DB (a postgresql:// URL; default SQLite).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
server="${1:-$here/../../build/server/korva-server}"
seconds="${BENCH_SECONDS:-10}"
rounds="${BENCH_ROUNDS:-2}"
threads="${BENCH_SERVER_THREADS:-2}"
command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)" >&2; exit 1; }
[ -x "$server" ] || { echo "no korva-server at $server" >&2; exit 1; }

data="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$data"
}
trap cleanup EXIT

db_args=()
if [ -n "${BENCH_DB:-}" ]; then db_args=(--db "$BENCH_DB"); fi
password="bench-$RANDOM$RANDOM"
"$server" seed-demo --data-dir "$data" "${db_args[@]}" --password "$password" >/dev/null

port=""
for _ in $(seq 1 50); do
  candidate=$((20000 + RANDOM % 30000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port="$candidate"; break; fi
done
[ -n "$port" ] || { echo "no free port" >&2; exit 1; }
base="http://127.0.0.1:$port"
"$server" --log-level warn serve --data-dir "$data" "${db_args[@]}" --listen "127.0.0.1:$port" \
  --threads "$threads" --bench-echo >"$data/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  curl -sf "$base/api/common/industry" >/dev/null 2>&1 && break
  sleep 0.1
done

token="$(curl -sf -X POST -H 'Content-Type: application/json' \
  -d "{\"mobile\":\"13800000000\",\"password\":\"$password\"}" "$base/api/store/auth/login" |
  sed -n 's/.*"token":"\([^"]*\)".*/\1/p')"
[ -n "$token" ] || { echo "login failed" >&2; cat "$data/server.log" >&2; exit 1; }
export KORVA_TOKEN="$token"

# run <name> <script> <path>: prints "<rps> <p50> <p99> <failed>"
run() {
  local out
  out="$(wrk -t2 -c32 -d"${seconds}s" --latency -s "$here/$2" "$base$3")"
  local rps p50 p99 failed
  rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
  p50="$(awk '$1 == "50%" {print $2}' <<<"$out")"
  p99="$(awk '$1 == "99%" {print $2}' <<<"$out")"
  failed="$(sed -n 's/^KORVA failed=//p' <<<"$out")"
  echo "$rps $p50 $p99 $failed"
}

echo "korva-server benchmark: wrk 2 threads, 32 connections, ${seconds}s per round, server threads $threads, database ${BENCH_DB:-sqlite}"
wrk -t2 -c32 -d2s -s "$here/echo.lua" "$base/api/common/echo" >/dev/null  # warm-up
wrk -t2 -c32 -d2s -s "$here/info.lua" "$base/api/store/auth/info" >/dev/null
printf '%-6s %-10s %12s %10s %10s %8s\n' round route req/s p50 p99 failed
echo_total=0
info_total=0
for round in $(seq 1 "$rounds"); do
  read -r e_rps e_p50 e_p99 e_failed < <(run echo echo.lua /api/common/echo)
  printf '%-6s %-10s %12s %10s %10s %8s\n' "$round" echo "$e_rps" "$e_p50" "$e_p99" "$e_failed"
  read -r i_rps i_p50 i_p99 i_failed < <(run info info.lua /api/store/auth/info)
  printf '%-6s %-10s %12s %10s %10s %8s\n' "$round" auth/info "$i_rps" "$i_p50" "$i_p99" "$i_failed"
  echo_total="$(awk -v a="$echo_total" -v b="$e_rps" 'BEGIN {print a + b}')"
  info_total="$(awk -v a="$info_total" -v b="$i_rps" 'BEGIN {print a + b}')"
done
ratio="$(awk -v i="$info_total" -v e="$echo_total" 'BEGIN {printf "%.2f", i / e}')"
verdict="$(awk -v r="$ratio" 'BEGIN {print (r >= 0.5) ? "meets the goal (>= 0.5)" : "BELOW the goal of 0.5"}')"
echo "ratio auth/info / echo: $ratio — $verdict"
