#!/usr/bin/env bash
# A shop's first day and an upgrade, on a stock Debian 12 without systemd running (a container
# or ../shared/tools/fresh-machine.sh), as root:
#   install_check.sh OLD.deb NEW.deb [SHELL.deb]
# Installs OLD (and the desktop client when given), starts the unit's ExecStart line as the
# user korva, registers a store through the API, adds a product, backs up, wipes the data
# folder, restores, reads the product back, upgrades to NEW (data kept and migrated), checks
# the browser interface and that a purge keeps the data. Listens where the package's settings
# say (port 8080), or on 127.0.0.1:KORVA_CHECK_PORT when that is set.
# NEW is a build with the migration of server/packaging/upgrade-check/ added
# (fresh_install_check.sh makes both): the upgrade must apply it to the data OLD wrote.
set -euo pipefail
old_deb="$(realpath "$1")"
new_deb="$(realpath "$2")"
shell_deb="${3:+$(realpath "$3")}"
port="${KORVA_CHECK_PORT:-8080}"
base="http://127.0.0.1:$port"
conf=/etc/korva/server.conf
server_pid=""

say() { echo "== $*"; }
fail() { echo "install_check: FAILED: $*" >&2; exit 1; }
json_value() { sed -n "s/.*\"$1\":\"\{0,1\}\([^\",}]*\).*/\1/p" | head -1; }

start_server() {
  local exec_line
  exec_line="$(sed -n 's/^ExecStart=//p' /lib/systemd/system/korva-server.service)"
  [ -n "$exec_line" ] || fail "no ExecStart line"
  # shellcheck disable=SC2086  # the unit's command line, split as systemd splits it
  runuser -u korva -- $exec_line >>/tmp/korva-server.log 2>&1 &
  server_pid=$!
  for _ in $(seq 200); do
    curl -fsS "$base/api/common/config" >/dev/null 2>&1 && return 0
    kill -0 "$server_pid" 2>/dev/null || { tail -30 /tmp/korva-server.log; fail "server exited"; }
    sleep 0.1
  done
  tail -30 /tmp/korva-server.log
  fail "server did not answer"
}

stop_server() {
  kill "$server_pid"
  wait "$server_pid" || true
  server_pid=""
}
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT

post() {  # path json [token]
  curl -fsS -X POST "$base$1" -H 'Content-Type: application/json' \
    ${3:+-H "Authorization: Bearer $3"} --data "$2"
}

say "install $(basename "$old_deb") ${shell_deb:+and $(basename "$shell_deb")}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$old_deb" ${shell_deb:+"$shell_deb"} >/tmp/apt.log 2>&1 ||
  { tail -40 /tmp/apt.log; fail "apt-get install"; }
id korva
[ "$(stat -c %U:%a /var/lib/korva)" = korva:750 ] || fail "data folder owner or mode"
[ "$(stat -c %U:%G:%a $conf)" = root:korva:640 ] || fail "settings owner or mode"
[ -f /var/lib/korva/korva.db ] || fail "postinst did not migrate"
if [ -n "$shell_deb" ]; then
  command -v korva-store-admin >/dev/null || fail "desktop client not installed"
fi

# The registration's captcha has a fixed answer in this check only.
echo 'test-captcha-answer = "7531"' >>"$conf"
if [ "$port" != 8080 ]; then
  sed -i "s/^listen = .*/listen = \"127.0.0.1:$port\"/" "$conf"
  grep -qx "listen = \"127.0.0.1:$port\"" "$conf" || fail "no listen line in the settings"
fi
start_server
curl -fsS "$base/" | grep -q '<div id="app"' || fail "the browser interface is not served"

say "register a store through the API"
key="$(curl -fsS "$base/api/captcha/get" | json_value key)"
curl -fsS "$base/api/verify/code?mobile=13900000009&captcha_key=$key&captcha=7531" | grep -q '"code":0' ||
  fail "text code"
code="$(grep 13900000009 /var/lib/korva/sms-outbox.jsonl | tail -1 | json_value code)"
token="$(post /api/store/auth/register "{\"store_name\":\"新装门店\",\"industry_id\":11,\"account\":\"\",\"password\":\"first-day-1\",\"mobile\":\"13900000009\",\"captcha_key\":\"x\",\"captcha\":\"7531\",\"verify_code\":\"$code\"}" | json_value token)"
[ -n "$token" ] || fail "registration"
post /api/store/product/form '{"type":1,"name":"开业机油","price":"59.00","stock":12}' "$token" |
  grep -q '"code":0' || fail "product"
# A picture, so that the backup carries an upload too (a 1x1 GIF).
printf 'GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;' \
  >/tmp/logo.gif
picture="$(curl -fsS -X POST "$base/api/store/upload" -H "Authorization: Bearer $token" \
  -F 'file=@/tmp/logo.gif;type=image/gif' | json_value data)"
case "$picture" in /uploads/*) ;; *) fail "upload answered '$picture'" ;; esac

# Signs in and reads the store, its product and its picture back.
read_back() {  # when
  local token
  token="$(post /api/store/auth/login '{"mobile":"13900000009","password":"first-day-1"}' | json_value token)"
  [ -n "$token" ] || fail "the account does not sign in $1"
  post /api/store/auth/info '{}' "$token" | grep -q '新装门店' || fail "the store is not there $1"
  post /api/store/product/list '{"page":1,"pageSize":10}' "$token" | grep -q '开业机油' ||
    fail "the product is not there $1"
  curl -fsS "$base$picture" | cmp -s - /tmp/logo.gif || fail "the picture is not there $1"
  echo "store, product and picture read back $1"
}

say "back up, wipe, restore"
runuser -u korva -- korva-server backup --config "$conf"
archive="$(ls /var/backups/korva/korva-backup-*.zip | tail -1)"
stop_server
rm -rf /var/lib/korva/korva.db* /var/lib/korva/uploads
runuser -u korva -- korva-server restore --config "$conf" --from "$archive" | tee /tmp/restore.log
grep -q '数据检查通过' /tmp/restore.log || fail "restore check"
start_server
read_back "after the restore"
stop_server

say "upgrade to $(basename "$new_deb")"
new_version="$(dpkg-deb -f "$new_deb" Version)"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$new_deb" >/tmp/apt.log 2>&1 ||
  { tail -40 /tmp/apt.log; fail "upgrade"; }
[ "$(dpkg-query -W -f '${Version}' korva-server)" = "$new_version" ] || fail "not upgraded"
grep -q 'test-captcha-answer' "$conf" || fail "the upgrade replaced the edited settings"
start_server
read_back "after the upgrade"
stop_server
runuser -u korva -- korva-server check --config "$conf" >/tmp/check.log 2>&1 ||
  { cat /tmp/check.log; fail "the integrity check after the upgrade"; }
tail -1 /tmp/check.log
# The upgrade's migration ran over the data the old version wrote (read with the sqlite3
# command, installed only now so that it cannot stand in for a dependency of the package).
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq sqlite3 >/tmp/apt.log 2>&1 ||
  { tail -40 /tmp/apt.log; fail "apt-get install sqlite3"; }
db=/var/lib/korva/korva.db
[ "$(sqlite3 "$db" 'SELECT name FROM schema_migrations WHERE version = 90')" = 0090_upgrade_check ] ||
  fail "the upgrade's migration is not recorded"
migrated="$(sqlite3 "$db" "SELECT u.name || '|' || u.price_cents FROM upgrade_check_products u
  JOIN stores s ON s.id = u.store_id WHERE s.name = '新装门店'")"
[ "$migrated" = '开业机油|5900' ] || fail "the upgrade's migration did not move the product: '$migrated'"
echo "the upgrade applied 0090_upgrade_check to the shop's data: $migrated"

say "purge keeps the data"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq korva-server >/tmp/apt.log 2>&1 ||
  { tail -40 /tmp/apt.log; fail "purge"; }
[ -f /var/lib/korva/korva.db ] || fail "purge removed the data"
[ ! -e "$conf" ] || fail "purge kept the settings"
echo "install_check: all passed"
