#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (unit and
# end-to-end) with CTest.
#
#   TICKORA_BUILD_DIR   build directory (default: build-tests at the top)
#   TICKORA_CMAKE_ARGS  further CMake arguments (for example -DTICKORA_SANITIZE=ON)
#   TICKORA_CTEST_ARGS  further CTest arguments (for example -L e2e)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TICKORA_BUILD_DIR:-$root/build-tests}
read -r -a cmake_args <<<"${TICKORA_CMAKE_ARGS:-}"
read -r -a ctest_args <<<"${TICKORA_CTEST_ARGS:-}"

bash "$root/tests/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja "${cmake_args[@]}"
ninja -C "$build"
ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)" "${ctest_args[@]}"
