#!/usr/bin/env bash
# Keep-alive load test of the store server (not part of ctest): 64 clients, each on its own
# keep-alive connection, send JSON POSTs whose headers and body go out as two writes (0.5 ms
# apart), for 60 s, against a server with 8 request threads.
#   round "split":     the default connection cap; every request must be answered.
#   round "one write": the same POSTs in one write, the baseline for the p99 ratio.
#   round "cap":       a cap of 32 connections for the 64 clients, who open a new connection
#                      every 50 requests; the clients over the cap wait to be accepted, a new
#                      connection once a second checks that the server still accepts.
# Prints requests, answers, drops (closed without an answer), timeouts, p50/p99 and the
# ratio of the split and one-write p99; exits 1 when a request was dropped or timed out or a
# probe went unanswered (never on timings). ctest runs it briefly as server.bench.load_smoke.
#
#   bash server/bench/load_bench.sh [BUILD_DIR]
# Environment: BENCH_SECONDS (per round, default 60), BENCH_CLIENTS (64),
# BENCH_SERVER_THREADS (8), BENCH_CAP (32).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../../build}"
server="$build/server/korva-server"
load="$build/server/bench/korva_split_post_load"
seconds="${BENCH_SECONDS:-60}"
clients="${BENCH_CLIENTS:-64}"
threads="${BENCH_SERVER_THREADS:-8}"
cap="${BENCH_CAP:-32}"
[ -x "$server" ] || { echo "no korva-server at $server" >&2; exit 1; }
[ -x "$load" ] || { echo "no korva_split_post_load at $load (build the bench targets)" >&2; exit 1; }

data="$(mktemp -d)"
server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  server_pid=""
}
trap 'stop_server; rm -rf "$data"' EXIT
"$server" migrate --data-dir "$data" >/dev/null

# A port below the kernel's ephemeral range (32768 and up), so the client sockets of other
# tests running beside this one cannot hold it; start_server still takes another one when the
# server finds it taken.
port=""
pick_port() {
  port=""
  for _ in $(seq 1 50); do
    local candidate=$((20000 + RANDOM % 12000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port="$candidate"; return 0; fi
  done
  echo "no free port" >&2; exit 1
}
pick_port

# start_server [extra serve options…]: on the current port, or on a new one when the server
# exits at once (the port was taken between the check and the bind).
start_server() {
  for _ in 1 2 3 4 5; do
    "$server" --log-level warn serve --data-dir "$data" --listen "127.0.0.1:$port" \
      --threads "$threads" --bench-echo "$@" >>"$data/server.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 1 100); do
      curl -sf "http://127.0.0.1:$port/api/common/industry" >/dev/null 2>&1 && return 0
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$server_pid" 2>/dev/null; then break; fi
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
    pick_port
  done
  echo "korva-server did not start" >&2; cat "$data/server.log" >&2; exit 1
}

field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<" $2"; }

echo "korva-server keep-alive load: $clients clients, ${seconds}s per round, server threads $threads"
printf '%-10s %10s %10s %8s %9s %9s %9s %12s %7s\n' round requests answered dropped timeouts \
  p50_ms p99_ms wait_p99_ms probes
report() {
  printf '%-10s %10s %10s %8s %9s %9s %9s %12s %7s\n' "$1" "$(field requests "$2")" \
    "$(field answered "$2")" "$(field dropped "$2")" "$(field timeouts "$2")" "$(field p50_ms "$2")" \
    "$(field p99_ms "$2")" "$(field wait_p99_ms "$2")" \
    "$(field probes "$2")/$(field probe_failures "$2")"
}

start_server
split="$("$load" --port "$port" --clients "$clients" --seconds "$seconds" --gap-us 500)"
report split "$split"
whole="$("$load" --port "$port" --clients "$clients" --seconds "$seconds" --gap-us 0)"
report "one write" "$whole"
stop_server

start_server --max-connections "$cap"
capped="$("$load" --port "$port" --clients "$clients" --seconds "$seconds" --gap-us 500 \
  --reconnect-every 50 --probe)"
report "cap $cap" "$capped"
stop_server

ratio="$(awk -v s="$(field p99_ms "$split")" -v w="$(field p99_ms "$whole")" \
  'BEGIN {printf "%.2f", (w > 0) ? s / w : 0}')"
echo "p99 split / one write: $ratio (probes: new connections answered / failed during the cap round)"
drops=$(( $(field dropped "$split") + $(field dropped "$whole") + $(field timeouts "$whole") + $(field dropped "$capped") + $(field timeouts "$split") + $(field timeouts "$capped") ))
probe_failures=$(field probe_failures "$capped")
if [ "$drops" -eq 0 ] && [ "${probe_failures:-0}" -eq 0 ]; then
  echo "no request dropped"
else
  echo "DROPPED OR TIMED OUT: $drops, probes failed: ${probe_failures:-?}"
  exit 1
fi
