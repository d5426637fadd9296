#!/usr/bin/env bash
# Builds the interface (browser build in web/dist, desktop build in dist-desktop/), then the
# shell and the server with CMake into build/.
# Options through the environment:
#   BUILD_DIR         default build
#   CMAKE_ARGS        extra configure arguments
#   BUILD_TARGETS     CMake targets to build (default: all, tests and benchmarks included)
#   KORVA_WEB_BUILDS  "browser desktop" (default), or one of them; "none" skips the interface
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build_dir="${BUILD_DIR:-build}"
# shellcheck source=scripts/compiler-cache.sh
source scripts/compiler-cache.sh

web_builds="${KORVA_WEB_BUILDS:-browser desktop}"
if [ -f web/package.json ] && [ "$web_builds" != "none" ]; then
  (cd web && node scripts/build.mjs $web_builds)
fi

# shellcheck disable=SC2086  # CMAKE_ARGS and BUILD_TARGETS are lists
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
target_args=()
for target in ${BUILD_TARGETS:-}; do target_args+=(--target "$target"); done
cmake --build "$build_dir" --parallel "${KORVA_JOBS:-$(nproc)}" "${target_args[@]}"
