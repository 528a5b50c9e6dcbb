#!/bin/sh
# Installs what is needed and builds the 32-bit programs (build/i686) and
# the 64-bit test build with its bench tools (build/x86_64).
#   KESTREL_SIGNING_KEY=maker.pub.pem tools/build.sh   the maker's release
#   tools/build.sh                                     a test build of them,
#       with the test key and "test build" in the updater's file description:
#       never a release.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh

jobs=$(nproc)
if [ -n "${KESTREL_SIGNING_KEY:-}" ]; then test_build=OFF; else test_build=ON; fi
cmake -S . -B build/i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release -DKESTREL_WERROR=ON \
    -DKESTREL_SIGNING_KEY="${KESTREL_SIGNING_KEY:-}" -DKESTREL_TEST_BUILD=$test_build
cmake --build build/i686 -j "$jobs"

cmake -S . -B build/x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Debug -DKESTREL_WERROR=ON -DKESTREL_TESTS=ON
cmake --build build/x86_64 -j "$jobs"
