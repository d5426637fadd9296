#!/usr/bin/env bash
# Interface package install benchmark (run by hand, not by CTest).
#
#   src/hotupdate/bench/install-bench.sh [path/to/korva-hotupdate-apply] [runs]
#
# Builds a realistic package (about 500 files, about 10 MB zipped: script chunks that compress
# well and images that do not), publishes it with scripts/publish-frontend.sh on a loopback
# static server, then times side by side, alternating, in the same run:
#   shell    korva-hotupdate-apply: manifest, download into memory, SHA-256, install from
#            memory, version marker (what apply_frontend_update does)
#   pipeline curl -o pkg.zip URL && sha256sum pkg.zip && unzip -q pkg.zip -d DIR
# and reports the medians and their ratio (goal: shell / pipeline <= 1.0).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
tool="${1:-$repo/build/src/hotupdate/bench/korva-hotupdate-apply}"
runs="${2:-9}"
[ -x "$tool" ] || { echo "install-bench: $tool not built (cmake --build build)" >&2; exit 1; }
for need in python3 curl sha256sum unzip zip node; do
  command -v "$need" >/dev/null || { echo "install-bench: $need is required" >&2; exit 1; }
done

work="$(mktemp -d /tmp/korva-install-bench.XXXXXX)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The package: 400 script chunks (about 20 KB each) and 100 images (about 80 KB of noise each).
python3 - "$work/dist" <<'PY'
import os, random, sys
dist = sys.argv[1]
rng = random.Random(20261209)
os.makedirs(os.path.join(dist, "assets"))
words = ["const", "function", "return", "import", "export", "default", "this", "props",
         "emit", "ref", "computed", "watch", "await", "async", "member", "card", "order"]
for i in range(400):
    lines = []
    size = 0
    while size < 20000:
        line = "  " + " ".join(rng.choice(words) + str(rng.randrange(1000)) for _ in range(8)) + ";\n"
        lines.append(line)
        size += len(line)
    with open(os.path.join(dist, "assets", "chunk-%03d.js" % i), "w") as f:
        f.write("".join(lines))
for i in range(100):
    with open(os.path.join(dist, "assets", "image-%03d.png" % i), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + rng.randbytes(80000))
with open(os.path.join(dist, "index.html"), "w") as f:
    f.write("<!doctype html><title>bench</title><script src=/assets/chunk-000.js></script>")
with open(os.path.join(dist, "version.json"), "w") as f:
    f.write('{"version":"202612091200"}')
PY

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
base="http://127.0.0.1:$port/desktop"
mkdir -p "$work/www/desktop"
bash "$repo/scripts/publish-frontend.sh" --dist "$work/dist" --update-root "$work/www/desktop" \
  --base-url "$base" >/dev/null
url="$base/frontend/202612091200.zip"
files="$(find "$work/dist" -type f | wc -l)"
zip_bytes="$(stat -c %s "$work/www/desktop/frontend/202612091200.zip")"

python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/www" >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 50); do curl -sf -o /dev/null "$base/frontend/latest.json" && break; sleep 0.1; done

now_ns() { date +%s%N; }
run_shell() {
  rm -rf "$work/root"
  KORVA_DESKTOP_UPDATE_BASE="$base" "$tool" "$work/root" >/dev/null
}
run_pipeline() {
  rm -rf "$work/unzipped" "$work/pkg.zip"
  curl -s -o "$work/pkg.zip" "$url" && sha256sum "$work/pkg.zip" >/dev/null &&
    unzip -q "$work/pkg.zip" -d "$work/unzipped"
}

# One warm-up of each, then alternate.
run_shell; run_pipeline
shell_ms=() pipe_ms=()
for i in $(seq "$runs"); do
  if [ $((i % 2)) -eq 0 ]; then order="shell pipeline"; else order="pipeline shell"; fi
  for which in $order; do
    start="$(now_ns)"
    if [ "$which" = shell ]; then run_shell; else run_pipeline; fi
    elapsed=$(( ($(now_ns) - start) / 1000 ))
    if [ "$which" = shell ]; then shell_ms+=("$elapsed"); else pipe_ms+=("$elapsed"); fi
  done
done
[ -f "$work/root/202612091200/index.html" ] || { echo "install-bench: install failed" >&2; exit 1; }

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
shell_med="$(median "${shell_ms[@]}")"
pipe_med="$(median "${pipe_ms[@]}")"
echo "package: $files files, $zip_bytes bytes zipped, $runs runs each (loopback, python3 http.server)"
awk -v s="$shell_med" -v p="$pipe_med" 'BEGIN {
  printf "shell    (korva-hotupdate-apply)        median %8.1f ms\n", s / 1000
  printf "pipeline (curl && sha256sum && unzip)   median %8.1f ms\n", p / 1000
  printf "ratio shell/pipeline: %.2f (goal <= 1.0)\n", s / p
}'
