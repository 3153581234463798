#!/usr/bin/env bash
# The wrapper a BBS's command line calls, tickora-node N [OPTION...]: it runs
# the tickora beside it in the door directory with nodeN.cfg and the options
# as they were given, and its exit status; it refuses a node that is not a
# number (or too long to be one) and a door directory it cannot enter, on
# standard error and without starting the door.
#
# A stand-in tickora writes down where and with what it was run; the last
# case runs the real program through the wrapper.
#
#   tickora_node_test.sh SOURCE-DIR TICKORA-BINARY
set -uo pipefail

source=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=tests/check.sh
. "$(dirname "$0")/check.sh"

mkdir -p "$work/bin" "$work/door with blanks" "$work/real"
cp "$source/game/tickora-node" "$work/bin/"
cat >"$work/bin/tickora" <<'STANDIN'
#!/bin/sh
{ pwd; for word in "$@"; do echo "[$word]"; done; } >"$RUNS"
exit 7
STANDIN
chmod 755 "$work/bin/tickora-node" "$work/bin/tickora"
export RUNS="$work/runs"
door="$work/door with blanks"

# run ARGS...: the wrapper's status, its standard error in $err.
run() {
  rm -f "$RUNS"
  err=$("$work/bin/tickora-node" "$@" 2>&1 >/dev/null)
}

# The stand-in's exit status comes back; the node loses its leading zeros.
for case in "3|3" "007|7" "0|0"; do
  node=${case%|*}
  expected=${case#*|}
  run -d "$door" "$node" --connect 127.0.0.1:2323 "an option with blanks"
  status=$?
  check "node $node: the door's status (was $status)" "$([[ $status -eq 7 ]]; echo $?)"
  check "node $node: run in the door directory with node$expected.cfg and the options" \
    "$([[ $(cat "$RUNS" 2>/dev/null) == "$door
[node$expected.cfg]
[--connect]
[127.0.0.1:2323]
[an option with blanks]" ]]; echo $?)"
done

# Refused: no node, not digits, too long, -d without its directory.
for args in "" "-d" "-d|$door" "x" "1x" "../1" "-1" "1/2" "123456" "|--stdio"; do
  IFS='|' read -r -a words <<<"$args"
  run "${words[@]}"
  status=$?
  check "refused (${args:-nothing}): status 2 (was $status)" "$([[ $status -eq 2 ]]; echo $?)"
  check "refused (${args:-nothing}): the usage" "$(grep -q '^usage: tickora-node \[-d DIR\] N' <<<"$err"; echo $?)"
  check "refused (${args:-nothing}): the door not started" "$([[ ! -e $RUNS ]]; echo $?)"
done

run -d "$work/no such directory" 1 --stdio
status=$?
check "a door directory that is not there: status 1 (was $status)" "$([[ $status -eq 1 ]]; echo $?)"
check "a door directory that is not there: told" \
  "$(grep -qxF "tickora-node: cannot go to the door directory $work/no such directory" <<<"$err"; echo $?)"
check "a door directory that is not there: the door not started" "$([[ ! -e $RUNS ]]; echo $?)"

# The real program beside the wrapper.
cp "$source/game/tickora-node" "$program" "$work/real/"
output=$("$work/real/tickora-node" -d "$door" 1 --version 2>&1)
check "the real tickora beside it answers (${output})" "$([[ $output == "Tickora V1.1" ]]; echo $?)"

finish
