#!/usr/bin/env bash
# Builds (Release) and runs every benchmark, or those named: tools/bench/run.sh [NAME...]
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/scripts/common.sh
zelbo_build build Release >/dev/null
if [ $# -eq 0 ]; then
    set -- $(cd build/bin && ls bench_* | sed 's/^bench_//')
fi
for name in "$@"; do
    echo "### bench_$name"
    "build/bin/bench_$name"
    echo
done
