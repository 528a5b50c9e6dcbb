#!/bin/sh
# Exits 0 when this machine runs 32-bit programs (some kernels refuse them:
# "Exec format error"); otherwise prints why and exits 1.
#   tools/runs-32bit.sh          the kernel runs a 32-bit Linux program
#   tools/runs-32bit.sh --wine   and 32-bit Wine is installed beside 64-bit
set -u
probe=$(mktemp)
trap 'rm -f "$probe"' EXIT
# The smallest i386 ELF program: it exits with 42, so a 42 proves it ran.
printf '\177\105\114\106\001\001\001\000\000\000\000\000\000\000\000\000\002\000\003\000\001\000\000\000\124\200\004\010\064\000\000\000\000\000\000\000\000\000\000\000\064\000\040\000\001\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010\135\000\000\000\135\000\000\000\005\000\000\000\000\020\000\000\061\333\263\052\061\300\100\315\200' >"$probe"
chmod +x "$probe"
"$probe" 2>/dev/null
if [ $? -ne 42 ]; then
    echo "this machine does not run 32-bit programs (its kernel refuses them)"
    exit 1
fi
if [ "${1:-}" = --wine ] && ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed"; then
    echo "32-bit Wine (wine32:i386) is not installed: run tools/install-deps.sh"
    exit 1
fi
exit 0
