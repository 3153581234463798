#!/usr/bin/env bash
# Builds the Debian package of a build with cpack and checks it: its name,
# version and section, the same files under /usr that cmake --install puts
# down, a dependency on each shared library the program links, at the version
# dpkg-shlibdeps found (nothing essential, no unversioned library), and
# lintian's verdict: no error and no warning.
#
#   package_check.sh BUILD-DIR
set -uo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=tests/check.sh
. "$(dirname "$0")/check.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps file lintian; do
  if ! command -v "$tool" >/dev/null; then
    check "$tool is installed (tests/install-deps.sh installs what the package needs)" 1
    finish
    exit
  fi
done

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  check "cpack builds the Debian package" 1
else
  deb=$(echo "$work"/package/tickora_1.1_*.deb)
  check "the package is tickora_1.1_ARCH.deb" "$([[ -f $deb ]]; echo $?)"
  DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null 2>&1
  installed=$(cd "$work/root" && find . -type f -printf '/%P\n' | LC_ALL=C sort)
  listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | LC_ALL=C sort)
  check "the package holds what cmake --install puts under /usr" \
    "$([[ -n $listed && $listed == "$installed" ]]; echo $?)"
  [[ $listed == "$installed" ]] || diff <(echo "$installed") <(echo "$listed")
  check "the package's name" "$([[ $(dpkg-deb -f "$deb" Package) == tickora ]]; echo $?)"
  check "the package's version" "$([[ $(dpkg-deb -f "$deb" Version) == 1.1 ]]; echo $?)"
  check "the package's section" "$([[ $(dpkg-deb -f "$deb" Section) == comm ]]; echo $?)"

  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libc6 libncursesw6 libtinfo6 'libnats[0-9.]+'; do
    check "depends on $library at a version ($depends)" \
      "$(grep -Eq "(^|, )$library \(>= [0-9][^)]*\)" <<<"$depends"; echo $?)"
  done
  unversioned=$(tr ',' '\n' <<<"$depends" | grep -v '(' | sed 's/^ *//')
  check "no dependency without a version${unversioned:+: $unversioned}" "$([[ -z $unversioned ]]; echo $?)"

  if ! lintian --fail-on error,warning --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log"
    check "lintian finds no error and no warning" 1
  else
    check "lintian finds no error and no warning" 0
  fi
fi

finish
