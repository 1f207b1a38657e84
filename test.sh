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

zelbo_log "all tests passed"
