#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test. The benchmark programs are built too, so that they follow the code, but not run.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
pelorin_install_missing

# Precompiled headers and line tables only (sanitizer reports keep their files and lines): the
# build is most of the run's time.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DPELORIN_SANITIZE=ON -DPELORIN_BENCH=ON -DPELORIN_PCH=ON >/dev/null
cmake --build build-test

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd build-test
ctest --output-on-failure --timeout 600 -j2
