#!/usr/bin/env bash
# Runs every test of the project: installs what is missing, builds, replays the fuzzers
# for a bounded time in a clang build, then runs the whole CTest suite (C++ unit tests,
# server API tests on SQLite and PostgreSQL, interface checks and unit tests, browser
# end-to-end tests, shell end-to-end tests under Xvfb, printing through a private cupsd).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"

if [ "${KORVA_SKIP_INSTALL:-0}" != "1" ]; then
  bash scripts/install-deps.sh
fi

jobs="$(nproc)"

# Fuzzers: a separate clang build with sanitizers, each target runs for KORVA_FUZZ_SECONDS.
if [ "${KORVA_SKIP_FUZZ:-0}" != "1" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVA_FUZZ=ON -DKORVA_BUILD_BENCH=OFF -DKORVA_FUZZ_SECONDS="${KORVA_FUZZ_SECONDS:-20}"
  cmake --build build-fuzz --parallel "$jobs" --target korva_fuzzers
  ctest --test-dir build-fuzz -L fuzz --output-on-failure -j "$jobs"
fi

BUILD_DIR=build CMAKE_ARGS="-DKORVA_WERROR=ON ${CMAKE_ARGS:-}" bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "$jobs" ${CTEST_ARGS:-}
