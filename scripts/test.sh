#!/usr/bin/env bash
# Builds the project and runs every test: the whole build first, then every core
# layer (all but the desktop program) again with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# Line tables are all a failing test's backtrace needs; full debug info only slows the build.
# Each test program runs once, all its cases in one process (a failing case is named in
# its output): starting a process per case took longer than most cases. A developer's
# build registers every case as a ctest test of its own, to run one alone with -R.
test_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
            "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DORVANE_TEST_EACH_CASE=OFF)

cmake -S . -B build -G Ninja -DORVANE_WERROR=ON "${test_flags[@]}"
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -G Ninja -DORVANE_SANITIZE=ON -DORVANE_WERROR=ON "${test_flags[@]}"
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")
