#!/usr/bin/env bash
# Both Debian packages on a fresh Debian 12, as root on a development machine:
#   bash server/packaging/fresh_install_check.sh [BUILD_DIR]
# BUILD_DIR (default build) is a full build of this checkout with the interface built first
# (scripts/build.sh), so that the server package carries web/dist and the shell its interface.
#
# 1. Packages: the desktop client's .deb and korva-server's .deb from BUILD_DIR (the installed
#    version), and the next version of korva-server (VERSION+upgrade1) from BUILD_DIR-upgrade, a
#    server-only build with the migration of server/packaging/upgrade-check/ added.
# 2. A throwaway git repository: this checkout's HEAD plus the three packages, committed.
# 3. fresh-machine.sh (FRESH_MACHINE, default ../shared/tools/fresh-machine.sh beside the
#    checkout) clones it into a stock Debian 12 and runs install_check.sh there. The fresh
#    machine shares this machine's network: its server listens on port 8080 as packaged (run
#    the check under `flock /tmp/korva-port-8080.lock` where other tests use that port), or on
#    127.0.0.1:KORVA_CHECK_PORT when that is set.
# Exit status: install_check.sh's (0: every step passed), 2 on a usage error.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"
upgrade_build="$build-upgrade"
fresh_machine="${FRESH_MACHINE:-$root/../shared/tools/fresh-machine.sh}"
timeout="${FRESH_TIMEOUT:-2400}"

fail() { echo "fresh_install_check: $*" >&2; exit 2; }
[ "$(id -u)" = 0 ] || fail "run as root (fresh-machine.sh needs it)"
for config in CPackConfig.cmake CPackServerConfig.cmake; do
  [ -f "$build/$config" ] || fail "$build is not a build of the shell and the server (scripts/build.sh)"
done
[ -f "$fresh_machine" ] || fail "no $fresh_machine (set FRESH_MACHINE)"

work="$(mktemp -d /var/tmp/korva-fresh-install-XXXXXX)"
trap 'rm -rf "$work"' EXIT
say() { echo "== $*"; }

say "packages of $build"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/shell" >"$work/cpack-shell.log" 2>&1 ||
  { cat "$work/cpack-shell.log"; fail "the shell package"; }
cpack --config "$build/CPackServerConfig.cmake" -B "$work/server" >"$work/cpack-server.log" 2>&1 ||
  { cat "$work/cpack-server.log"; fail "the server package"; }
shell_deb="$(ls "$work"/shell/korva-store-admin_*.deb)"
old_deb="$(ls "$work"/server/korva-server_*.deb)"
old_version="$(dpkg-deb -f "$old_deb" Version)"
dpkg-deb -c "$old_deb" | grep -q '/usr/share/korva/web/index.html' ||
  fail "the server package holds no browser interface: build web/ first (scripts/build.sh)"

say "korva-server $old_version+upgrade1 with the upgrade check's migration, in $upgrade_build"
# The flags of scripts/test.sh's build, so the compiler cache serves every unchanged object.
# shellcheck source=scripts/compiler-cache.sh
(cd "$root" && source scripts/compiler-cache.sh &&
  cmake -S "$root" -B "$upgrade_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVA_WERROR=ON -DKORVA_DEBUG_INFO=lines \
    -DKORVA_BUILD_SHELL=OFF -DKORVA_BUILD_TESTS=OFF -DKORVA_BUILD_BENCH=OFF \
    "-DKORVA_SERVER_VERSION=$old_version+upgrade1" \
    "-DKORVA_SERVER_WEB_DIR=$root/web/dist" \
    "-DKORVA_SERVER_EXTRA_MIGRATIONS=$root/server/packaging/upgrade-check" >"$work/configure.log" &&
  cmake --build "$upgrade_build" --parallel "${KORVA_JOBS:-4}" --target korva-server \
    >"$work/build.log") || { tail -40 "$work/build.log" "$work/configure.log" 2>/dev/null; fail "the upgrade build"; }
cpack --config "$upgrade_build/CPackServerConfig.cmake" -B "$work/upgrade" >"$work/cpack-upgrade.log" 2>&1 ||
  { cat "$work/cpack-upgrade.log"; fail "the upgraded server package"; }
new_deb="$(ls "$work"/upgrade/korva-server_*.deb)"
dpkg --compare-versions "$(dpkg-deb -f "$new_deb" Version)" gt "$old_version" ||
  fail "the upgrade's version is not newer"

say "a repository of HEAD and the packages"
git clone --quiet --no-hardlinks "$root" "$work/repo"
git -C "$work/repo" checkout --quiet --detach "$(git -C "$root" rev-parse HEAD)"
mkdir "$work/repo/fresh-debs"
cp "$old_deb" "$work/repo/fresh-debs/old-$(basename "$old_deb")"
cp "$new_deb" "$work/repo/fresh-debs/new-$(basename "$new_deb")"
cp "$shell_deb" "$work/repo/fresh-debs/"
git -C "$work/repo" add -f fresh-debs
git -C "$work/repo" -c user.name=check -c user.email=check@localhost commit --quiet \
  -m "packages under check"

say "fresh Debian 12: install, start, register, back up, wipe, restore, upgrade"
cd "$work/repo"
bash "$fresh_machine" --repo "$work/repo" --timeout "$timeout" -- \
  bash -c "KORVA_CHECK_PORT=${KORVA_CHECK_PORT:-8080} bash server/packaging/install_check.sh \
    fresh-debs/old-*.deb fresh-debs/new-*.deb fresh-debs/korva-store-admin_*.deb"
