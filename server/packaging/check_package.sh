#!/usr/bin/env bash
# Builds the korva-server .deb into a private folder and checks what a stock Debian machine
# will get: the files, the conffile, the maintainer scripts, the systemd units, and that the
# packaged binary reads the packaged configuration file.
#   check_package.sh <build>/CPackServerConfig.cmake <work dir>
set -euo pipefail
config="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

fail() { echo "packaging.server: $*" >&2; exit 1; }

cpack --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
shopt -s nullglob
debs=("$work"/out/korva-server_*.deb)
[ "${#debs[@]}" -eq 1 ] || fail "expected one korva-server_*.deb, found: ${debs[*]:-none}"
deb="${debs[0]}"

[ "$(dpkg-deb -f "$deb" Package)" = korva-server ] || fail "package name"
depends="$(dpkg-deb -f "$deb" Depends)"
for dep in libsqlite3 libsodium passwd init-system-helpers; do
  [[ "$depends" == *"$dep"* ]] || fail "Depends lacks $dep: $depends"
done

listing="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for entry in ./usr/bin/korva-server ./etc/korva/server.conf \
  ./lib/systemd/system/korva-server.service ./lib/systemd/system/korva-server-backup.service \
  ./lib/systemd/system/korva-server-backup.timer ./usr/share/doc/korva-server/README.md; do
  grep -qx -- "$entry" <<<"$listing" || fail "$entry missing from the package"
done
if grep -q '/usr/share/korva/web/index.html' <<<"$listing"; then
  echo "the browser interface is packaged"
else
  echo "note: the browser interface is not packaged (web/dist was not built)"
fi

dpkg-deb -e "$deb" "$work/control"
grep -qx /etc/korva/server.conf "$work/control/conffiles" || fail "server.conf is not a conffile"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] || fail "$script missing or not executable"
  sh -n "$work/control/$script" || fail "$script: syntax"
done
grep -q 'useradd --system' "$work/control/postinst" || fail "postinst makes no system user"
grep -q 'KORVA_PURGE_DATA' "$work/control/postrm" || fail "postrm does not keep the data"

dpkg-deb -x "$deb" "$work/root"
unit="$work/root/lib/systemd/system/korva-server.service"
grep -qx 'User=korva' "$unit" || fail "the service does not run as korva"
grep -qx 'ExecStart=/usr/bin/korva-server serve --config /etc/korva/server.conf' "$unit" ||
  fail "unexpected ExecStart"
grep -qx 'OnCalendar=\*-\*-\* 03:30:00' "$work/root/lib/systemd/system/korva-server-backup.timer" ||
  fail "the backup timer is not daily"
if command -v systemd-analyze >/dev/null 2>&1; then
  systemd-analyze verify --man=no "$work"/root/lib/systemd/system/*.service \
    "$work"/root/lib/systemd/system/*.timer 2>"$work/verify.log" || true
fi

# The packaged binary with the packaged settings, its folders moved into the work folder.
bin="$work/root/usr/bin/korva-server"
conf="$work/server.conf"
sed -e "s|/var/lib/korva|$work/data|" -e "s|/var/backups/korva|$work/backups|" \
  "$work/root/etc/korva/server.conf" >"$conf"
"$bin" --help | grep -q backup || fail "--help does not list backup"
"$bin" migrate --config "$conf" >"$work/migrate.log" 2>&1 || { cat "$work/migrate.log"; fail "migrate with the packaged settings"; }
[ -f "$work/data/korva.db" ] || fail "migrate did not use data-dir of the settings"
"$bin" check --config "$conf" >"$work/check.log" 2>&1 || { cat "$work/check.log"; fail "check with the packaged settings"; }
"$bin" backup --config "$conf" >"$work/backup.log" 2>&1 || { cat "$work/backup.log"; fail "backup with the packaged settings"; }
backups=("$work"/backups/korva-backup-*.zip)
[ "${#backups[@]}" -eq 1 ] || fail "the backup did not go to to-dir of the settings"
echo "packaging.server: $(basename "$deb") ok"
