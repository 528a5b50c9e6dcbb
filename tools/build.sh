#!/bin/sh
# Installs what is needed and builds the 32-bit programs (build/i686) and
# the 64-bit test build with its bench tools (build/x86_64).
#   KESTREL_SIGNING_KEY=maker.pub.pem tools/build.sh   the maker's release
#       in build/i686, and a test build of the 32-bit programs for the
#       scenarios in build/i686-test
#   tools/build.sh                                     build/i686 is a test
#       build, with the test key and "test build" in the updater's file
#       description: never a release
# A 32-bit test build also holds the bench's 32-bit programs (e2e_programs):
# the end-to-end scenarios run it in a WOW64 machine as well.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh

jobs=$(nproc)
i686_test=build/i686
if [ -n "${KESTREL_SIGNING_KEY:-}" ]; then
    cmake -S . -B build/i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686.cmake \
        -DCMAKE_BUILD_TYPE=Release -DKESTREL_WERROR=ON \
        -DKESTREL_SIGNING_KEY="$KESTREL_SIGNING_KEY" -DKESTREL_TEST_BUILD=OFF -DKESTREL_TESTS=OFF
    cmake --build build/i686 -j "$jobs"
    i686_test=build/i686-test
fi
cmake -S . -B "$i686_test" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release -DKESTREL_WERROR=ON -DKESTREL_SIGNING_KEY= -DKESTREL_TESTS=ON
cmake --build "$i686_test" -j "$jobs" --target e2e_programs

cmake -S . -B build/x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Debug -DKESTREL_WERROR=ON -DKESTREL_TESTS=ON \
    -DKESTREL_I686_BUILD="$(pwd)/$i686_test"
cmake --build build/x86_64 -j "$jobs"
