#!/bin/sh
# Installs what building, running and testing need, from Debian's archive, when it is missing.
# Never wine32: this kernel cannot run 32-bit Linux binaries, and with it the wine launcher fails.
set -eu
packages="cmake make g++ g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 xvfb xauth xdotool
xclip imagemagick nasm yasm fasm binutils fonts-wine googletest libgtest-dev libbenchmark-dev valgrind util-linux
x11-utils xxd time bc zip unzip stress-ng openbox clang libclang-rt-dev ccache"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
