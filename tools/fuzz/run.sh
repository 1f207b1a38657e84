#!/usr/bin/env bash
# tools/fuzz/run.sh [TARGET] [SECONDS]: builds the libFuzzer targets with clang
# (installed when missing) in build-fuzz/ and runs TARGET, or every target one
# after another, for SECONDS each (60 by default). New crashers go to
# tests/fuzz/crashers/TARGET/, where ./test.sh replays them; the growing
# corpus stays in build-fuzz/corpus/TARGET/. Prints executions per second and
# coverage for each target.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/scripts/common.sh

target=${1:-all}
seconds=${2:-60}
if [ "$target" != all ] && [[ "$target" =~ ^[0-9]+$ ]]; then
    seconds=$target
    target=all
fi

zelbo_install_dependencies
if ! command -v clang++ >/dev/null 2>&1; then
    zelbo_log "installing clang"
    zelbo_as_root apt-get update -qq
    zelbo_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang </dev/null
fi

zelbo_log "building the fuzz targets (build-fuzz/)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELBO_FUZZ=ON \
    -DZELBO_TESTS=OFF -DZELBO_BENCHMARKS=OFF >/dev/null
mapfile -t targets < <(ninja -C build-fuzz -t targets all | sed -n 's/^\(fuzz_[a-z]*\): .*/\1/p' | sed 's/^fuzz_//' | sort -u)
if [ "$target" != all ]; then
    targets=("$target")
fi
cmake --build build-fuzz -j 2 --target "${targets[@]/#/fuzz_}"

# Shared-corpus folders that seed each target, besides tests/fuzz/seeds/TARGET.
corpus_folders() {
    case $1 in
    zip) echo zip ;;
    palmdoc) echo pdb ;;
    epub) echo epub ;;
    text | encodings) echo txt ;;
    fictionbook | html | pages | taps) echo fb2 ;;
    dicq) echo dict ;;
    esac
}

# The longest input of each target. A book's loader meets each of its
# boundaries within 24 KiB (three of the 8 KiB blocks, past the text loader's
# 16 KiB chunk), and a few pages are laid out from 16 KiB; longer inputs only
# make each try slower. Containers and dictionaries keep room for their tables.
max_length() {
    case $1 in
    text | fictionbook) echo 24576 ;;
    pages | taps) echo 16384 ;;
    *) echo 65536 ;;
    esac
}
corpus_root=${ZELBO_CORPUS_DIR:-$(dirname "$PWD")/shared/corpus}

summary=()
for name in "${targets[@]}"; do
    work=build-fuzz/corpus/$name
    crashers=tests/fuzz/crashers/$name
    mkdir -p "$work" "$crashers"
    seeds=(tests/fuzz/seeds/"$name")
    for folder in $(corpus_folders "$name"); do
        [ -d "$corpus_root/$folder" ] && seeds+=("$corpus_root/$folder")
    done
    log=build-fuzz/fuzz-$name.log
    zelbo_log "fuzzing $name for ${seconds}s (log: $log)"
    : >"$log"
    before=$(ls "$crashers" | grep -vc "^slow-unit-" || true)
    # Inputs up to the target's longest; one input may take 30 s and 2.5 GB
    # before it counts as a finding. A finding ends the fuzzer's run; it starts again,
    # on the corpus it has grown, until the time is used.
    execs=0 runs=0
    deadline=$((SECONDS + seconds))
    while [ $SECONDS -lt "$deadline" ]; do
        runs=$((runs + 1))
        ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
            build-fuzz/bin/fuzz_"$name" "$work" "${seeds[@]}" -dict=tests/fuzz/fuzz.dict -max_len="$(max_length "$name")" \
            -max_total_time=$((deadline - SECONDS)) -timeout=30 -rss_limit_mb=2560 -malloc_limit_mb=2560 \
            -print_final_stats=1 -artifact_prefix="$crashers/" >"$log.run" 2>&1 || true
        cat "$log.run" >>"$log"
        echo "--- end of run $runs" >>"$log"
        last=$(grep -E '^#[0-9]+' "$log.run" | tail -1 || true)
        ran=$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$last" | head -1)
        execs=$((execs + ${ran:-0}))
        # Seeds are in the corpus after the first run; an input of the corpus
        # itself that fails would fail every run.
        seeds=()
        grep -q 'INITED' "$log.run" || break
    done
    rm -f "$log.run"
    # An input that ran over 10 s is worth timing again, not replaying for
    # ever: on a busy machine the wait for the processor alone can take that.
    slow=build-fuzz/slow/$name
    mkdir -p "$slow"
    slowCount=0
    for unit in "$crashers"/slow-unit-*; do
        [ -e "$unit" ] || continue
        mv "$unit" "$slow/"
        slowCount=$((slowCount + 1))
    done
    after=$(ls "$crashers" | wc -l)
    # The last status line: "#N  ...  cov: N ft: N corp: N/Nb ... exec/s: N rss: NMb".
    line=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
    speed=$((execs / (seconds > 0 ? seconds : 1)))
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$line")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$line")
    corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$line")
    summary+=("$(printf '%-12s %10s execs %6s exec/s  cov %5s  ft %6s  corpus %5s  runs %d  new crashers %d  slow units %d' \
        "$name" "$execs" "$speed" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$runs" $((after - before)) "$slowCount")")
    [ -n "$line" ] && echo "$name: $line" >&2
done

printf '%s\n' "${summary[@]}"
