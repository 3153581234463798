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

need=""
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v ninja >/dev/null 2>&1 || need="$need ninja-build"
command -v g++ >/dev/null 2>&1 || need="$need g++"
command -v pkg-config >/dev/null 2>&1 || need="$need pkg-config"
pkg-config --exists ncursesw 2>/dev/null || need="$need libncurses-dev"
if [ -n "$need" ]; then
  echo "Installing:$need"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  # shellcheck disable=SC2086
  $sudo apt-get install -y $need
fi

if [ ! -x "$build/tickora" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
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

# Four lines: the drop file, the board's name and two lines the door skips.
printf '%s\r\n%s\r\n%s\r\n%s\r\n' "$play/DOOR.SYS" "Tickora Demo BBS" "" "" >"$play/door.cfg"

cd "$play"
exec "$build/tickora" "$play/door.cfg"
