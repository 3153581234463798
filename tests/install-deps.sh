#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing:
# the toolchain, ncursesw (the local console), GoogleTest and Google
# Benchmark, libvterm (the caller's screen in end-to-end tests) and faketime.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config
  libncurses-dev
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  libvterm-dev
  faketime libfaketime
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
