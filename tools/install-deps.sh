#!/bin/sh
# Installs the Debian packages the build and the tests need; does nothing
# when they are already there. Where the machine runs 32-bit programs, that
# includes 32-bit Wine: Wine machines are then 64-bit Windows with WOW64, as
# the shipped 32-bit programs meet it.
set -u
root="$(dirname "$0")/.."
packages="g++-mingw-w64-i686 g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 xvfb xauth
imagemagick cmake googletest iproute2 util-linux python3 xdotool curl openssl fonts-liberation"
if "$root/tools/runs-32bit.sh" >/dev/null; then
    packages="$packages wine32:i386"
fi
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
case "$missing" in *:i386*) dpkg --add-architecture i386 ;; esac
# The package index can report a failure while one of its lists is being
# refreshed; the install's own result decides.
apt-get update -qq || true
apt-get install -y -qq --no-install-recommends $missing ||
    { sleep 5; apt-get update -qq || true; apt-get install -y -qq --no-install-recommends $missing; }
