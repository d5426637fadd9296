#!/usr/bin/env bash
# Fails when a build uses a third-party header or library that no package of the install list
# provides, directly or through the `Depends` of the listed packages (what a fresh machine gets
# from `apt-get install --no-install-recommends`).
#
#   bash scripts/check-build-deps.sh BUILD_DIR [PACKAGE_LIST]
#
# Headers come from the build's dependency records (`ninja -t deps`), libraries from the link
# lines (`ninja -t commands`: `-lNAME` resolved as the linker would, and absolute library paths).
# Each file outside the source and build trees is mapped to its package with `dpkg -S`; each
# package must be in PACKAGE_LIST (default scripts/apt-packages.txt) or in the closure
# `apt-cache depends --recurse --no-recommends --no-suggests` of that list.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$(cd "${1:?usage: check-build-deps.sh BUILD_DIR [PACKAGE_LIST]}" && pwd)"
list_file="${2:-$root/scripts/apt-packages.txt}"

for tool in ninja dpkg dpkg-query apt-cache; do
  command -v "$tool" >/dev/null || { echo "check-build-deps: $tool not found" >&2; exit 2; }
done
[ -f "$build_dir/build.ninja" ] || { echo "check-build-deps: $build_dir is not a Ninja build" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 1. Every file outside our trees that the build read: headers, then libraries.
ninja -C "$build_dir" -t deps 2>/dev/null |
  awk '/^    \// { print $1 }' | sort -u >"$work/headers.all"

ninja -C "$build_dir" -t commands 2>/dev/null |
  grep -E '(^| )-o [^ ]+' | grep -vE '(^| )-c( |$)' | tr ' ' '\n' |
  grep -E '^(-l[A-Za-z0-9_+.-]+|/[^ ]+\.(so(\.[0-9.]+)?|a))$' | sort -u >"$work/link.items"
: >"$work/libs.all"
cxx="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build_dir/CMakeCache.txt")"
while IFS= read -r item; do
  case "$item" in
    -l*)
      name="${item#-l}"
      found=""
      for candidate in "lib$name.so" "lib$name.a"; do
        path="$("${cxx:-c++}" -print-file-name="$candidate")"
        if [ "$path" != "$candidate" ] && [ -e "$path" ]; then found="$path"; break; fi
      done
      if [ -n "$found" ]; then
        echo "$found" >>"$work/libs.all"
      else
        echo "missing library for $item" >>"$work/unresolved"
      fi
      ;;
    *) echo "$item" >>"$work/libs.all" ;;
  esac
done <"$work/link.items"

# Files of the source tree, the build tree and the compiler's own tree are ours or the toolchain's.
# ../ segments are normalised (the compiler's include paths use them), in one call.
cat "$work/headers.all" "$work/libs.all" | sort -u |
  awk -v root="$root/" -v build="$build_dir/" \
    'index($0, root) != 1 && index($0, build) != 1' |
  xargs -r -d '\n' realpath -ms | sort -u >"$work/files"

# 2. Files to packages, in one dpkg call per spelling. dpkg knows a file by the path it
# installed, which may sit behind a symbolic link or the /lib -> /usr/lib links of a merged /usr.
owners_of() {  # stdin: paths; stdout: "packages<TAB>path" for the paths dpkg knows
  xargs -r -d '\n' dpkg -S 2>/dev/null | grep -v '^diversion ' |
    sed -n 's/^\([^:][^ ]*\(, [^ ]*\)*\): \(\/.*\)$/\1\t\3/p' || true
}
owners_of <"$work/files" >"$work/owners"
cut -f2 "$work/owners" | sort -u >"$work/known"
comm -23 "$work/files" "$work/known" >"$work/unknown"
: >"$work/alt"
while IFS= read -r file; do
  printf '%s\t%s\n' "$(readlink -f "$file")" "$file"
  case "$file" in /usr/*) printf '%s\t%s\n' "${file#/usr}" "$file" ;; *) printf '%s\t%s\n' "/usr$file" "$file" ;; esac
done <"$work/unknown" >"$work/alt"
cut -f1 "$work/alt" | sort -u | owners_of >"$work/alt.owners"
while IFS= read -r file; do
  hit="$(awk -F'\t' -v f="$file" '$2 == f { print $1 }' "$work/alt" |
    while IFS= read -r spelling; do awk -F'\t' -v s="$spelling" '$2 == s { print $1; exit }' "$work/alt.owners"; done | head -1)"
  if [ -n "$hit" ]; then
    printf '%s\t%s\n' "$hit" "$file" >>"$work/owners"
  else
    echo "no installed package holds $file" >>"$work/unresolved"
  fi
done <"$work/unknown"

# 3. What a fresh machine has: the listed packages and their Depends/Pre-Depends closure.
mapfile -t wanted < <(grep -v '^\s*#' "$list_file" | sed 's/\s*#.*//' | grep -v '^\s*$')
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances "${wanted[@]}" 2>/dev/null |
  awk '/^[^ <]/ { sub(/:.*/, "", $1); print $1 }' | sort -u >"$work/closure"
# Every package a stock Debian 12 installs by priority is there too.
dpkg-query -W -f='${Package} ${Priority} ${Essential}\n' |
  awk '$2 == "required" || $2 == "important" || $3 == "yes" { print $1 }' >>"$work/closure"
sort -u -o "$work/closure" "$work/closure"

# 4. Report.
# A file is covered when one of its owners ("pkg:arch, pkg2") is in the closure.
status=0
awk -F'\t' 'NR == FNR { have[$1] = 1; next }
  { n = split($1, owners, /, */); ok = 0
    for (i = 1; i <= n; i++) { pkg = owners[i]; sub(/:.*/, "", pkg); if (pkg in have) { ok = 1; break } }
    if (!ok) print }' "$work/closure" "$work/owners" >"$work/missing"

if [ -s "$work/unresolved" ]; then
  sort -u "$work/unresolved" >&2
  status=1
fi
if [ -s "$work/missing" ]; then
  echo "The build uses files of packages that $(basename "$list_file") does not install:" >&2
  sed 's/:[a-z0-9]*\(,\|\t\)/\1/g' "$work/missing" | sort |
    awk -F'\t' '{ n[$1]++; if (!($1 in first)) first[$1] = $2 }
    END { for (p in n) printf "  %s: %d files, e.g. %s\n", p, n[p], first[p] }' | sort >&2
  echo "Add the package (or one that depends on it) to $(basename "$list_file")." >&2
  status=1
fi
if [ "$status" -eq 0 ]; then
  echo "check-build-deps: $(wc -l <"$work/files") third-party files from $(cut -f1 "$work/owners" | sort -u | wc -l) packages, all installed by $(basename "$list_file")"
fi
exit "$status"
