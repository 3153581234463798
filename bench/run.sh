#!/usr/bin/env bash
# Builds a Release tree and runs every benchmark, printing the figures: the
# start-up, then the game's key echo at its buy prompt and an idle session on
# each kind of caller's line (serial port, --stdio on a pseudo-terminal and on
# pipes, --socket), each beside a bare echo on the same line, the time a
# trade's commit takes with one node and with sixty-four at once, then
# sixty-four and a hundred and twenty-eight sessions of the game at once, and
# a league's commits and idle door on loopback nats-servers.
#
#   bash bench/run.sh [idle seconds] [many-sessions seconds]   (default 60, 180)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
idle=${1:-60}
many=${2:-180}

bash "$root/tests/install-deps.sh"
# The project's own flags only (CMakeLists.txt keeps GCC's false -Wrestrict
# warnings out of optimised builds).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS= >/dev/null
ninja -C "$build" testdoor bare_echo idle_session echo_latency startup_time utf8_path tickora many_sessions \
  trade_commits league_bench >/dev/null

"$build/bench/startup_time"
"$build/bench/echo_latency"
"$build/bench/idle_session" "$idle"
"$build/bench/utf8_path" 2000 "$idle"
"$build/bench/trade_commits" 20 1 64
"$build/bench/many_sessions" "$many" 64
"$build/bench/many_sessions" "$many" 128
"$build/bench/league_bench" 400 "$idle"
