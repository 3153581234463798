#!/usr/bin/env bash
# Installs a build the way a packager does (cmake --install with DESTDIR) and
# checks what lands: the program and its wrapper, executable, their manual
# pages (compressed, and read by man without a warning), the guide, the
# package's changelog and copyright, and the door-directory template, copied
# unchanged from demo/, with the demo's DOOR.SYS as an example beside the
# guide; nothing else (no tests, no benchmarks, no test door, no play.sh).
# The Debian package is checked by tests/package_check.sh.
#
#   install_check.sh BUILD-DIR SOURCE-DIR
set -uo pipefail

build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=tests/check.sh
. "$(dirname "$0")/check.sh"

template=(door.cfg stock.dat TICKORA.CLR TICKORA.BBS MENU.HLP caller.hlp)
expected_files() {  # expected_files PREFIX: the installed files, sorted
  local prefix=$1
  {
    echo "$prefix/bin/tickora"
    echo "$prefix/bin/tickora-node"
    echo "$prefix/share/man/man6/tickora.6.gz"
    echo "$prefix/share/man/man6/tickora-node.6.gz"
    echo "$prefix/share/doc/tickora/README.md"
    echo "$prefix/share/doc/tickora/changelog.gz"
    echo "$prefix/share/doc/tickora/copyright"
    echo "$prefix/share/doc/tickora/examples/DOOR.SYS"
    for f in "${template[@]}"; do echo "$prefix/share/tickora/door/$f"; done
  } | LC_ALL=C sort
}

if ! DESTDIR="$work/root" cmake --install "$build" --prefix /opt/tickora >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  check "cmake --install succeeds" 1
else
  actual=$(cd "$work/root" && find . -type f -printf '%P\n' | sed 's|^|/|' | LC_ALL=C sort)
  check "installs exactly the program, the guide and the template" \
    "$([[ $actual == "$(expected_files /opt/tickora)" ]]; echo $?)"
  [[ $actual == "$(expected_files /opt/tickora)" ]] ||
    diff <(expected_files /opt/tickora) <(echo "$actual")
  check "the program is executable" "$([[ -x $work/root/opt/tickora/bin/tickora ]]; echo $?)"
  check "the wrapper is executable" "$([[ -x $work/root/opt/tickora/bin/tickora-node ]]; echo $?)"
  check "the wrapper is the source's" \
    "$(cmp -s "$source/game/tickora-node" "$work/root/opt/tickora/bin/tickora-node"; echo $?)"
  for page in tickora tickora-node; do
    installed="$work/root/opt/tickora/share/man/man6/$page.6.gz"
    check "$page.6.gz is doc/$page.6" "$(gzip -dc "$installed" | cmp -s - "$source/doc/$page.6"; echo $?)"
    if command -v man >/dev/null; then
      warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$installed" 2>&1 >/dev/null)
      check "man reads $page.6 without a warning${warnings:+: $warnings}" "$([[ -z $warnings ]]; echo $?)"
    fi
  done
  check "the example DOOR.SYS is the demo's" \
    "$(cmp -s "$source/demo/DOOR.SYS" "$work/root/opt/tickora/share/doc/tickora/examples/DOOR.SYS"; echo $?)"
  for f in "${template[@]}"; do
    check "template $f is the demo's" \
      "$(cmp -s "$source/demo/$f" "$work/root/opt/tickora/share/tickora/door/$f"; echo $?)"
  done
fi

finish
