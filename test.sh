#!/usr/bin/env bash
# ./test.sh: installs what is missing, builds, and runs every test; exits
# non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source tools/scripts/common.sh

zelbo_install_dependencies

zelbo_log "building (build/)"
zelbo_build build Release
zelbo_log "running the tests"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j 2 --timeout 600

# The core again under AddressSanitizer and UndefinedBehaviorSanitizer: loaders
# and sources read untrusted bytes.
zelbo_log "building the core under the sanitizers (build-asan/)"
zelbo_build build-asan Debug -DZELBO_SANITIZE=ON -DZELBO_WITH_QT=OFF -DZELBO_BENCHMARKS=OFF
zelbo_log "running the core tests under the sanitizers"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j 2 --timeout 900

# The reader's frame and dialogs under the same sanitizers: a book handed
# over while a dialog still uses the open one must never be freed under it.
# Qt and fontconfig keep caches to the end, which LeakSanitizer would report.
zelbo_log "building the reader's tests under the sanitizers (build-asan-qt/)"
cmake -S . -B build-asan-qt -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELBO_SANITIZE=ON -DZELBO_BENCHMARKS=OFF >/dev/null
cmake --build build-asan-qt -j 2 --target test_shell
zelbo_log "running the reader's tests under the sanitizers"
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    build-asan-qt/bin/test_shell

zelbo_log "all tests passed"
