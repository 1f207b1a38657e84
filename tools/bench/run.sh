#!/usr/bin/env bash
# Builds (Release) and runs every benchmark, or those named: tools/bench/run.sh [NAME...]
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/scripts/common.sh
zelbo_build build Release >/dev/null
if [ $# -eq 0 ]; then
    set -- $(cd build/bin && ls bench_* | sed 's/^bench_//')
fi
# The dictionary and tap benchmarks read Debian's gcide dictionary.
for name in "$@"; do
    if { [ "$name" = dictionary ] || [ "$name" = tap ]; } && [ ! -f /usr/share/dictd/gcide.index ]; then
        zelbo_log "installing dict-gcide for the dictionary benchmark"
        zelbo_as_root apt-get update -qq
        zelbo_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends dict-gcide </dev/null
    fi
done
for name in "$@"; do
    echo "### bench_$name"
    "build/bin/bench_$name"
    echo
done
