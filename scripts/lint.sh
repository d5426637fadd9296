#!/usr/bin/env bash
# clang-tidy over the desktop shell, the store server and the shared code, with the
# repository's .clang-tidy; fails on any finding (run-clang-tidy 14 has no
# -warnings-as-errors, so its output is searched for warnings and errors). It takes several
# minutes per core, so it is not part of scripts/test.sh (formatting is: the CTest test
# lint.clang-format).
#
#   scripts/lint.sh [BUILD_DIR] [FILE_REGEX]
#
# BUILD_DIR (default build-lint) is configured with a compile database when it has none; no
# build is needed. FILE_REGEX narrows the run, e.g. 'server/areas/member/'. Set LINT_JOBS to
# change the number of parallel clang-tidy processes (default: all cores).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

build_dir="${1:-build-lint}"
narrow="${2:-}"
jobs="${LINT_JOBS:-$(nproc)}"

runner="$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)"
if [ -z "$runner" ]; then
  echo "lint.sh: run-clang-tidy not found (apt-get install clang-tidy)" >&2
  exit 2
fi

# File by file (no unity batches): clang-tidy reads each source's own compile command.
if [ ! -f "$build_dir/compile_commands.json" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DKORVA_UNITY=OFF >/dev/null
fi

# Only the project's own sources: generated files in the build folder (embedded assets,
# migrations) also live under src/ and server/ paths there.
root_re="$(printf '%s' "$root" | sed 's/[][\\.^$*+?(){}|]/\\&/g')"
files="^${root_re}/(src|server|common)/"
[ -n "$narrow" ] && files="^${root_re}/.*(${narrow})"

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
"$runner" -p "$build_dir" -quiet -j "$jobs" "$files" 2>&1 |
  sed 's/\x1b\[[0-9;]*m//g' | tee "$log" || status=$?

findings="$(grep -E ' (warning|error): ' "$log" | sort -u || true)"
if [ "$status" -ne 0 ] || [ -n "$findings" ]; then
  echo
  echo "clang-tidy findings:"
  echo "${findings:-(see the output above)}"
  exit 1
fi
echo "clang-tidy: no findings"
