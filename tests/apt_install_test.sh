#!/usr/bin/env bash
# Checks how tests/install-deps.sh, demo/play.sh and the helper they share
# (tests/apt-install.sh) install missing packages: as root, as a user with
# sudo, and as a user with neither, who must get the one command to run and a
# failing exit status instead of "sudo: command not found".
#
# The other user is real: when this test runs as root it drops to the user
# nobody (setpriv); run by another user it stays that user. PATH is a
# directory of this test holding the tools the scripts use and nothing else,
# so no real sudo on the machine is found. apt-get and sudo are stand-ins that
# write down how they were called and do nothing else; dpkg-query is a
# stand-in only where a case needs a package reported missing that the real
# one would call installed (the two scripts' own package lists).
#
# The other user may not be allowed to read the tree (a clone under /root,
# mode 700), and TMPDIR may be private too: the scripts under test are copied,
# in the layout they expect, into a directory under /tmp that everyone can
# read, and run from there.
set -uo pipefail

source_root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/tickora-apt-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
root="$work/tree"
mkdir -p "$root/tests" "$root/demo"
cp "$source_root/tests/apt-install.sh" "$source_root/tests/install-deps.sh" "$root/tests/"
cp "$source_root/demo/play.sh" "$root/demo/"
chmod -R a+rX "$root"

# shellcheck source=tests/check.sh
. "$(dirname "$0")/check.sh"

# A PATH of its own: the real tools a script needs, plus the stand-ins given.
make_path() {  # make_path DIR [stand-in...]
  local dir=$1
  shift
  mkdir -p "$dir"
  local tool
  for tool in sh bash env id dpkg-query cat dirname pwd grep date awk cp mkdir; do
    ln -sf "$(command -v "$tool")" "$dir/$tool"
  done
  for tool in "$@"; do
    rm -f "$dir/$tool"
    cp "$work/stand-ins/$tool" "$dir/$tool"
    chmod 755 "$dir/$tool"
  done
}

mkdir -p "$work/stand-ins" "$work/calls"
chmod 777 "$work/calls"
cat >"$work/stand-ins/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >>"$CALLS"
EOF
cat >"$work/stand-ins/sudo" <<'EOF'
#!/bin/sh
echo "sudo $*" >>"$CALLS"
EOF
# Reports the packages named in MISSING as not installed, every other one as
# installed, the way the real dpkg-query does.
cat >"$work/stand-ins/dpkg-query" <<'EOF'
#!/bin/sh
for package in $MISSING; do
  if [ "$package" = "$3" ]; then
    echo "dpkg-query: no packages found matching $3" >&2
    exit 1
  fi
done
printf 'install ok installed'
EOF

# Runs a command as the other user (or as this one, when this one is not root).
as_user() {
  if [[ $(id -u) -eq 0 ]]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  else
    "$@"
  fi
}

# The shared helper, sourced by sh as the scripts do, as the other user with
# the PATH given.
helper() {  # helper PATH-DIR PACKAGE...
  local dir=$1
  shift
  # shellcheck disable=SC2016 # expanded by the inner sh
  as_user env -u DEBIAN_FRONTEND PATH="$dir" CALLS="$CALLS" \
    sh -c '. "$1"; shift; apt_install_missing "$@"' sh "$root/tests/apt-install.sh" "$@"
}

# coreutils is installed on every Debian system; the other two exist nowhere.
packages=(coreutils tickora-no-such-package-a tickora-no-such-package-b)
missing="tickora-no-such-package-a tickora-no-such-package-b"
command_line="  apt-get update && apt-get install -y --no-install-recommends $missing"

# 1. Neither root nor sudo: the command to run, status 1, nothing run.
make_path "$work/nosudo" apt-get
export CALLS="$work/calls/nosudo"
output=$(helper "$work/nosudo" "${packages[@]}" 2>&1)
status=$?
check "no sudo: status 1 (was $status)" "$([[ $status -eq 1 ]]; echo $?)"
check "no sudo: names the missing packages" "$(grep -qxF "These Debian packages are missing: $missing" <<<"$output"; echo $?)"
check "no sudo: prints the command" "$(grep -qxF -- "$command_line" <<<"$output"; echo $?)"
check "no sudo: nothing was run" "$([[ ! -e $CALLS ]]; echo $?)"
check "no sudo: no 'command not found'" "$(! grep -q "not found" <<<"$output"; echo $?)"

# 2. Not root, with sudo: apt-get through sudo, the setting carried by env.
make_path "$work/sudo" apt-get sudo
export CALLS="$work/calls/sudo"
helper "$work/sudo" "${packages[@]}" >/dev/null 2>&1
status=$?
expected="sudo apt-get update
sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing"
check "sudo: status 0 (was $status)" "$([[ $status -eq 0 ]]; echo $?)"
check "sudo: the two calls through sudo" "$([[ $(cat "$CALLS" 2>/dev/null) == "$expected" ]]; echo $?)"

# 3. Root: apt-get itself, without questions and without recommends.
if [[ $(id -u) -eq 0 ]]; then
  make_path "$work/root" apt-get
  export CALLS="$work/calls/root"
  # shellcheck disable=SC2016 # expanded by the inner sh
  env -u DEBIAN_FRONTEND PATH="$work/root" CALLS="$CALLS" \
    sh -c '. "$1"; shift; apt_install_missing "$@"' sh "$root/tests/apt-install.sh" "${packages[@]}" \
    >/dev/null 2>&1
  status=$?
  expected="apt-get DEBIAN_FRONTEND= update
apt-get DEBIAN_FRONTEND=noninteractive install -y --no-install-recommends $missing"
  check "root: status 0 (was $status)" "$([[ $status -eq 0 ]]; echo $?)"
  check "root: apt-get run directly" "$([[ $(cat "$CALLS" 2>/dev/null) == "$expected" ]]; echo $?)"
fi

# 4. Nothing missing: nothing run, status 0.
export CALLS="$work/calls/none"
helper "$work/nosudo" coreutils >/dev/null 2>&1
status=$?
check "nothing missing: status 0 (was $status)" "$([[ $status -eq 0 ]]; echo $?)"
check "nothing missing: nothing run" "$([[ ! -e $CALLS ]]; echo $?)"

# 5. The two scripts themselves, for a user without sudo who lacks one of
# their packages: they stop with status 1 before building anything.
make_path "$work/scripts" apt-get dpkg-query
for script in "bash tests/install-deps.sh" "sh demo/play.sh"; do
  read -r shell file <<<"$script"
  export CALLS="$work/calls/${file//\//_}"
  output=$(as_user env PATH="$work/scripts" CALLS="$CALLS" MISSING="pkg-config" \
    "$shell" "$root/$file" 2>&1)
  status=$?
  check "$file: status 1 (was $status)" "$([[ $status -eq 1 ]]; echo $?)"
  check "$file: prints the command" \
    "$(grep -qxF -- "  apt-get update && apt-get install -y --no-install-recommends pkg-config" <<<"$output"; echo $?)"
  check "$file: nothing was run" "$([[ ! -e $CALLS ]]; echo $?)"
done

finish
