#!/usr/bin/env bash
# Publishes a signed desktop shell build for the client self-update, and optionally the
# matching interface package, on a static update host.
#
#   scripts/publish-release.sh --shell FILE --version V --key FILE --update-root DIR
#                              --base-url URL [--platform P] [--notes TEXT]
#                              [--published-at TEXT] [--dist DIR]
#
# Writes, under the update root:
#   updater/<version>/<platform>/korva-store-admin   the shell executable
#   updater/latest.json   {version, notes, pub_date, platforms: {P: {url, signature}}}, where
#                         signature is the minisign signature (the .minisig text) of the
#                         executable; written last, after the build is in place
# --key is the minisign secret key (minisign asks for its password unless it has none).
# --platform defaults to "linux-" + `uname -m`. --base-url is the address at which the
# update root is served, the shell's update base: with `korva-server serve --update-root DIR`
# on 127.0.0.1:8080 it is http://127.0.0.1:8080/desktop.
# With --dist, the interface folder is published too (scripts/publish-frontend.sh).
set -euo pipefail

usage() { sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit "${1:-2}"; }

shell="" version="" key="" root="" base="" platform="" notes="" published_at="" dist=""
while [ $# -gt 0 ]; do
  case "$1" in
    --shell) shell="$2"; shift 2 ;;
    --version) version="$2"; shift 2 ;;
    --key) key="$2"; shift 2 ;;
    --update-root) root="$2"; shift 2 ;;
    --base-url) base="$2"; shift 2 ;;
    --platform) platform="$2"; shift 2 ;;
    --notes) notes="$2"; shift 2 ;;
    --published-at) published_at="$2"; shift 2 ;;
    --dist) dist="$2"; shift 2 ;;
    -h|--help) usage 0 ;;
    *) echo "publish-release: unknown option $1" >&2; usage ;;
  esac
done
[ -n "$shell" ] && [ -n "$version" ] && [ -n "$key" ] && [ -n "$root" ] && [ -n "$base" ] || usage
[ -f "$shell" ] || { echo "publish-release: $shell is not a file" >&2; exit 1; }
[ -f "$key" ] || { echo "publish-release: $key is not a file" >&2; exit 1; }
for tool in minisign node; do
  command -v "$tool" >/dev/null || { echo "publish-release: $tool is required" >&2; exit 1; }
done
case "$version" in
  ""|.|..|*/*) echo "publish-release: version \"$version\" cannot name a folder" >&2; exit 1 ;;
esac
[ -n "$platform" ] || platform="linux-$(uname -m)"
case "$platform" in
  ""|.|..|*/*) echo "publish-release: platform \"$platform\" cannot name a folder" >&2; exit 1 ;;
esac
[ -n "$published_at" ] || published_at="$(date -u +%Y-%m-%dT%H:%M:%SZ)"
base="${base%/}"

out="$root/updater/$version/$platform"
mkdir -p "$out"
tmp="$(mktemp "$out/.korva-store-admin.XXXXXX")"
trap 'rm -f "$tmp" "$tmp.minisig"' EXIT
cp "$shell" "$tmp"
chmod 0755 "$tmp"
minisign -S -s "$key" -m "$tmp" -x "$tmp.minisig" \
  -t "korva-store-admin $version $platform $published_at" >/dev/null
mv -f "$tmp" "$out/korva-store-admin"
mv -f "$tmp.minisig" "$out/korva-store-admin.minisig"

url="$base/updater/$version/$platform/korva-store-admin"
node -e '
  const fs = require("fs");
  const [file, version, notes, date, platform, url, sigFile] = process.argv.slice(1);
  const manifest = {
    version, notes, pub_date: date,
    platforms: { [platform]: { url, signature: fs.readFileSync(sigFile, "utf8") } },
  };
  fs.writeFileSync(file + ".tmp", JSON.stringify(manifest, null, 2) + "\n");
  fs.renameSync(file + ".tmp", file);
' "$root/updater/latest.json" "$version" "$notes" "$published_at" "$platform" "$url" \
  "$out/korva-store-admin.minisig"
echo "publish-release: shell $version for $platform -> $url"

if [ -n "$dist" ]; then
  "$(dirname "$0")/publish-frontend.sh" --dist "$dist" --update-root "$root" --base-url "$base"
fi
