#!/usr/bin/env bash
# Builds a Release tree and runs every benchmark, printing the figures: the
# start-up, then key echo and an idle session on each kind of caller's line
# (serial port, --stdio on a pseudo-terminal and on pipes, --socket), the
# time a trade's commit takes with one node and with sixty-four at once,
# sixty-four sessions of the game, and a league's commits and idle connection
# on loopback nats-servers.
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
"$build/bench/many_sessions" "$many"
"$build/bench/league_bench" 400 "$idle"
