#!/usr/bin/env bash
# Runs every test of the project: installs what is missing, builds, runs the fuzzers for a
# bounded time in a clang build with sanitizers, then runs the whole CTest suite (C++ unit
# tests, server API tests on SQLite and PostgreSQL, interface checks and unit tests, browser
# end-to-end tests, shell end-to-end tests under Xvfb, printing through a private cupsd, and
# the check that the package list covers everything the build used).
#
# Settings (environment):
#   KORVA_FUZZ_BUDGET   wall-clock seconds for the whole fuzzing step (default 120), shared
#                       out over the fuzz targets and the cores; 0 skips fuzzing
#   KORVA_SKIP_INSTALL  1: do not install packages
#   KORVA_JOBS          parallel compile and test jobs (default: the cores this process may use)
#   CTEST_ARGS          extra arguments for the final ctest (e.g. -R server)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
started=$(date +%s)
step() { echo "[test] $(($(date +%s) - started)) s: $*"; }

# shellcheck source=scripts/compiler-cache.sh
source scripts/compiler-cache.sh

if [ "${KORVA_SKIP_INSTALL:-0}" != "1" ]; then
  step "installing dependencies"
  bash scripts/install-deps.sh
fi

# nproc counts the cores this process may run on (taskset and cgroup limits included).
jobs="${KORVA_JOBS:-$(nproc)}"

# Fuzzers: a separate clang build with sanitizers; the budget is split over the targets.
budget="${KORVA_FUZZ_BUDGET:-120}"
if [ "${KORVA_SKIP_FUZZ:-0}" = "1" ]; then budget=0; fi
if [ "$budget" -gt 0 ]; then
  step "fuzz build"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKORVA_FUZZ=ON -DKORVA_BUILD_BENCH=OFF \
    >/dev/null
  cmake --build build-fuzz --parallel "$jobs" --target korva_fuzzers
  targets="$(ctest --test-dir build-fuzz -N -L fuzz | grep -c 'Test *#' || true)"
  per_target=$((budget * jobs / (targets > 0 ? targets : 1)))
  if [ "$per_target" -lt 5 ]; then per_target=5; fi
  cmake -S . -B build-fuzz -DKORVA_FUZZ_SECONDS="$per_target" >/dev/null
  step "fuzzing: $targets targets, $per_target s each, $jobs at a time"
  ctest --test-dir build-fuzz -L fuzz --output-on-failure -j "$jobs"
fi

step "build"
BUILD_DIR=build KORVA_WEB_BUILDS=desktop CMAKE_ARGS="-DKORVA_WERROR=ON -DKORVA_DEBUG_INFO=lines ${CMAKE_ARGS:-}" \
  bash scripts/build.sh
step "tests"
# shellcheck disable=SC2086  # CTEST_ARGS is a list of arguments
ctest --test-dir build --output-on-failure -j "$jobs" ${CTEST_ARGS:-}
step "done"
