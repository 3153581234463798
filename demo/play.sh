#!/bin/sh
# Sets up and starts a local game of Tickora in this terminal.
#
# Builds the program when needed (installing the Debian packages it needs),
# copies this door directory into play/ at the top of the source tree (kept
# between runs, so a second run continues the same market and account),
# writes its configuration file and runs the door there.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build="$root/build-demo"
play="$root/play"

# The program alone needs these (the tests are left out of this build). A
# user who is not root goes through sudo, or is told what to run as root.
# shellcheck source=tests/apt-install.sh
. "$root/tests/apt-install.sh"
apt_install_missing cmake ninja-build g++ pkg-config libncurses-dev libnats-dev

if [ ! -x "$build/tickora" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTICKORA_BUILD_TESTS=OFF
fi
ninja -C "$build" tickora

if [ ! -d "$play" ]; then
  mkdir -p "$play"
  for f in "$here"/*; do
    case "$(basename "$f")" in
      play.sh) ;;
      *) cp "$f" "$play/" ;;
    esac
  done
fi

# A BBS writes a new drop file for every call; so does this script, so the
# caller's minutes start afresh on every run.
# The caller logs on now: line 44 holds the time of this call.
now=$(date +%H:%M)
awk -v now="$now" 'NR == 44 { printf "%s\r\n", now; next } { print }' "$here/DOOR.SYS" >"$play/DOOR.SYS"

# Four lines: the drop file, the board's name and two lines the door skips.
printf '%s\r\n%s\r\n%s\r\n%s\r\n' "$play/DOOR.SYS" "Tickora Demo BBS" "" "" >"$play/door.cfg"

cd "$play"
exec "$build/tickora" "$play/door.cfg"
