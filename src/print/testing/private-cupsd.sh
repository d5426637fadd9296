#!/usr/bin/env bash
# A private CUPS scheduler for the printing tests: its own configuration, spool and logs
# under one folder, listening only on a unix socket in that folder, with queues whose
# jobs are written as PDF files (a file: device behind the project's receipt PPD).
#
#   private-cupsd.sh start DIR [QUEUE...]   start it; QUEUE's last job lands in DIR/out/QUEUE.pdf
#   private-cupsd.sh stop DIR               stop it by the pid it recorded in DIR/cupsd.pid
#
# Clients reach it with CUPS_SERVER=DIR/cups.sock. Keep DIR short: a unix socket path
# has room for about 100 bytes.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ppd="$here/korva-receipt-58.ppd"
cupsd_bin="${KORVA_CUPSD:-/usr/sbin/cupsd}"

usage() {
  echo "usage: $0 start DIR [QUEUE...] | stop DIR" >&2
  exit 2
}

is_running() {
  local pid_file="$1/cupsd.pid"
  [ -f "$pid_file" ] && kill -0 "$(cat "$pid_file")" 2>/dev/null
}

stop_server() {
  local dir="$1" pid
  [ -f "$dir/cupsd.pid" ] || return 0
  pid="$(cat "$dir/cupsd.pid")"
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  fi
  rm -f "$dir/cupsd.pid"
}

# Refuses a folder that is a symbolic link or belongs to someone else.
check_dir() {
  local dir="$1"
  if [ -L "$dir" ]; then
    echo "$dir is a symbolic link" >&2
    exit 1
  fi
  if [ -e "$dir" ] && [ "$(stat -c %u "$dir")" != "$(id -u)" ]; then
    echo "$dir belongs to another user" >&2
    exit 1
  fi
}

write_config() {
  local dir="$1"
  {
    echo "ServerRoot $dir/etc"
    echo "RequestRoot $dir/spool"
    echo "TempDir $dir/spool/tmp"
    echo "CacheDir $dir/cache"
    echo "StateDir $dir/state"
    echo "ServerKeychain $dir/ssl"
    echo "ErrorLog $dir/log/error_log"
    echo "AccessLog $dir/log/access_log"
    echo "PageLog $dir/log/page_log"
    echo "Printcap $dir/printcap"
    echo "FileDevice Yes"
    if [ "$(id -u)" = 0 ]; then
      # The scheduler runs filters as this unprivileged user.
      if getent passwd lp >/dev/null; then echo "User lp"; else echo "User nobody"; fi
      if getent group lp >/dev/null; then echo "Group lp"; else echo "Group nogroup"; fi
      echo "SystemGroup root"
    else
      echo "SystemGroup $(id -gn)"
    fi
  } >"$dir/etc/cups-files.conf"
  # Only the socket in DIR reaches it, so every operation is open to every local caller.
  cat >"$dir/etc/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
MaxJobs 0
PreserveJobHistory Yes
<Location />
  Order deny,allow
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
}

start_server() {
  local dir="$1"
  shift
  check_dir "$dir"
  if is_running "$dir"; then stop_server "$dir"; fi
  rm -rf "$dir"
  mkdir -m 755 "$dir"
  mkdir -p "$dir/etc" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/out" "$dir/ssl"
  write_config "$dir"

  # Its own session and no terminal or pipe of ours, so a test runner waiting for our
  # output does not wait for the scheduler as well.
  setsid "$cupsd_bin" -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
    </dev/null >"$dir/log/cupsd.out" 2>&1 &
  echo $! >"$dir/cupsd.pid"

  local socket="$dir/cups.sock"
  for _ in $(seq 600); do
    if [ -S "$socket" ] && lpstat -h "$socket" -r 2>/dev/null | grep -q 'is running'; then
      break
    fi
    if ! is_running "$dir"; then
      echo "cupsd exited; its log:" >&2
      cat "$dir/log/error_log" "$dir/log/cupsd.out" >&2 2>/dev/null || true
      exit 1
    fi
    sleep 0.05
  done
  if ! lpstat -h "$socket" -r 2>/dev/null | grep -q 'is running'; then
    echo "cupsd did not answer on $socket" >&2
    stop_server "$dir"
    exit 1
  fi

  local queue
  for queue in "$@"; do
    lpadmin -h "$socket" -p "$queue" -E -v "file:$dir/out/$queue.pdf" -P "$ppd" \
      -D "Korva test receipt printer" 2> >(grep -v 'drivers are deprecated' >&2)
  done
  echo "cupsd $(cat "$dir/cupsd.pid") serving $socket with ${#} queue(s)"
}

[ $# -ge 2 ] || usage
command="$1"
dir="$2"
shift 2
case "$command" in
  start) start_server "$dir" "$@" ;;
  stop) stop_server "$dir" ;;
  *) usage ;;
esac
