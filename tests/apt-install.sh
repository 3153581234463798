# shellcheck shell=sh
# Installs the Debian packages a script needs when some are missing; shared by
# tests/install-deps.sh and demo/play.sh. Sourced, not run:
#
#   . tests/apt-install.sh
#   apt_install_missing cmake ninja-build g++
#
# Root runs apt-get itself; another user goes through sudo when there is one.
# A user with neither is told the one command to run as root, and the
# function fails (status 1), so a script under `set -e` stops there.
# Installs without recommended packages and without questions. POSIX sh, so
# that both a bash and a sh script can source it; its variables start with
# apt_ to stay out of the caller's way.

apt_install_missing() {
  apt_missing=""
  for apt_package in "$@"; do
    apt_status=$(dpkg-query -W -f='${Status}' "$apt_package" 2>/dev/null) || apt_status=""
    case "$apt_status" in
      *"install ok installed"*) ;;
      *) apt_missing="$apt_missing $apt_package" ;;
    esac
  done
  apt_missing=${apt_missing# }
  [ -n "$apt_missing" ] || return 0

  if [ "$(id -u)" -eq 0 ]; then
    apt_as_root=""
  elif command -v sudo >/dev/null 2>&1; then
    apt_as_root="sudo"
  else
    echo "These Debian packages are missing: $apt_missing" >&2
    echo "Installing them needs root, and this user is neither root nor has sudo." >&2
    # The package lists come first: a fresh system has none, and apt-get
    # install alone then finds no package at all.
    echo "Run this as root:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends $apt_missing" >&2
    return 1
  fi

  echo "Installing: $apt_missing"
  $apt_as_root apt-get update
  # env carries the setting past sudo, which clears the environment.
  # shellcheck disable=SC2086
  $apt_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $apt_missing
}
