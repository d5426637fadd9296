#!/usr/bin/env bash
# Publishes a built interface as a hot-update package on a static update host.
#
#   scripts/publish-frontend.sh --dist DIR --update-root DIR --base-url URL
#                               [--version V] [--notes TEXT] [--min-app-version V]
#                               [--published-at TEXT]
#
# Zips DIR (its files at the top of the archive, index.html among them), computes the
# package's SHA-256 and writes, under the update root:
#   frontend/<version>.zip    the package
#   frontend/latest.json      the manifest {version, url, sha256, min_app_version, notes,
#                             published_at}, written after the package is in place
# --base-url is the address at which the update root is served, the shell's update base:
# with `korva-server serve --update-root DIR` on 127.0.0.1:8080 it is
# http://127.0.0.1:8080/desktop. The package address is <base-url>/frontend/<version>.zip.
# The version defaults to the "version" member of DIR/version.json.
set -euo pipefail

usage() { sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit "${1:-2}"; }

dist="" root="" base="" version="" notes="" min_app="" published_at=""
while [ $# -gt 0 ]; do
  case "$1" in
    --dist) dist="$2"; shift 2 ;;
    --update-root) root="$2"; shift 2 ;;
    --base-url) base="$2"; shift 2 ;;
    --version) version="$2"; shift 2 ;;
    --notes) notes="$2"; shift 2 ;;
    --min-app-version) min_app="$2"; shift 2 ;;
    --published-at) published_at="$2"; shift 2 ;;
    -h|--help) usage 0 ;;
    *) echo "publish-frontend: unknown option $1" >&2; usage ;;
  esac
done
[ -n "$dist" ] && [ -n "$root" ] && [ -n "$base" ] || usage
if [ ! -f "$dist/index.html" ]; then
  echo "publish-frontend: $dist/index.html is missing; a package needs it at its top" >&2
  exit 1
fi
for tool in zip sha256sum node; do
  command -v "$tool" >/dev/null || { echo "publish-frontend: $tool is required" >&2; exit 1; }
done

if [ -z "$version" ]; then
  version="$(node -e '
    const v = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).version;
    if (typeof v !== "string") process.exit(1);
    process.stdout.write(v);' "$dist/version.json")" || {
    echo "publish-frontend: no --version and no string \"version\" in $dist/version.json" >&2
    exit 1
  }
fi
case "$version" in
  ""|.|..|*/*) echo "publish-frontend: version \"$version\" cannot name a folder" >&2; exit 1 ;;
esac
[ -n "$published_at" ] || published_at="$(date -u +%Y-%m-%dT%H:%M:%SZ)"

out="$root/frontend"
mkdir -p "$out"
dist_abs="$(cd "$dist" && pwd)"
tmp_zip="$(mktemp "$out/.package.XXXXXX")"
trap 'rm -f "$tmp_zip" "$tmp_zip.zip" "$out/.latest.json.new"' EXIT
rm -f "$tmp_zip"
# -X: no extra file attributes; -D would drop folder entries, which the shell accepts either way.
(cd "$dist_abs" && zip -q -r -X "$tmp_zip.zip" .)
package="$version.zip"
mv -f "$tmp_zip.zip" "$out/$package"
sha="$(sha256sum "$out/$package" | cut -d' ' -f1)"
url="${base%/}/frontend/$package"

node -e '
  const [file, version, url, sha256, minApp, notes, publishedAt] = process.argv.slice(1);
  const manifest = {
    version, url, sha256,
    min_app_version: minApp === "" ? null : minApp,
    notes: notes === "" ? null : notes,
    published_at: publishedAt,
  };
  require("fs").writeFileSync(file, JSON.stringify(manifest, null, 2) + "\n");
' "$out/.latest.json.new" "$version" "$url" "$sha" "$min_app" "$notes" "$published_at"
mv -f "$out/.latest.json.new" "$out/latest.json"

echo "published $version: $out/$package ($(stat -c %s "$out/$package") bytes, sha256 $sha)"
echo "manifest: $out/latest.json -> $url"
