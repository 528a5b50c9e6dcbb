#!/bin/sh
# Installs what is needed, builds the shipped 32-bit programs and the 64-bit
# test build, and runs every test. Exits non-zero when anything fails.
set -eu
cd "$(dirname "$0")/.."
tools/build.sh
if ! why=$(tools/runs-32bit.sh --wine); then
    echo "The 32-bit end-to-end scenarios (*_i686) are reported as skipped: $why"
fi
cd build/x86_64
# Two tests a core: the end-to-end scenarios spend most of their time
# waiting for windows, timers and the programs' own pauses.
ctest --output-on-failure -j "$(($(nproc) * 2))"
