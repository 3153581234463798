#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing:
# the toolchain, ncursesw (the local console), GoogleTest and Google
# Benchmark, libvterm (the caller's screen in end-to-end tests), faketime,
# clang's runtime libraries (libFuzzer and the sanitizers, for the fuzz
# targets), clang-format (the formatting check), what building and checking
# the Debian package takes (dpkg-dev finds its library dependencies, file is
# what CPack asks, lintian checks the package), and NATS: the C client the
# league's boards connect with and the server the league's tests start on
# loopback ports, with openssl making the certificate of their TLS test.
# A user who is not root goes through sudo, or is told what to run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format pkg-config
  libncurses-dev
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  libvterm-dev
  faketime libfaketime
  dpkg-dev file lintian
  libnats-dev nats-server openssl
)

# shellcheck source=tests/apt-install.sh
. "$(dirname "$0")/apt-install.sh"
apt_install_missing "${packages[@]}"
