#!/usr/bin/env bash
# Builds the interface (browser build in web/dist, desktop build in dist-desktop/),
# then the shell and the server with CMake into build/.
# Options through the environment: BUILD_DIR (default build), CMAKE_ARGS.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build_dir="${BUILD_DIR:-build}"

if [ -f web/package.json ]; then
  (cd web && npm run build)
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
cmake --build "$build_dir" --parallel "$(nproc)"
