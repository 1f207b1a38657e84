#!/usr/bin/env bash
# tools/package.sh [OUTPUT_FOLDER]: builds the Debian package
# zelbo-reader_VERSION_ARCH.deb from a clean tree: the committed sources
# (git archive of HEAD; the working tree's changes and untracked files stay
# out) in a fresh build folder, Release, without tests or benchmarks. The
# package goes to OUTPUT_FOLDER (dist/ by default); its path is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/scripts/common.sh

output=$(realpath -m "${1:-dist}")
work=$(mktemp -d "${TMPDIR:-/tmp}/zelbo-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

zelbo_install_dependencies
# dpkg-shlibdeps computes the package's dependencies.
if ! command -v dpkg-shlibdeps >/dev/null 2>&1; then
    zelbo_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends dpkg-dev </dev/null
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    zelbo_log "exporting $(git rev-parse --short HEAD) into $work/source"
    mkdir -p "$work/source"
    git archive HEAD | tar -x -C "$work/source"
else
    zelbo_log "copying the tree into $work/source"
    mkdir -p "$work/source"
    tar -c --exclude='./build*' --exclude=./dist . | tar -x -C "$work/source"
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$work/source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZELBO_TESTS=OFF -DZELBO_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$work/build" -j 2
(cd "$work/build" && cpack -G DEB >/dev/null)

mkdir -p "$output"
for deb in "$work/build"/zelbo-reader_*.deb; do
    cp "$deb" "$output/"
    echo "$output/$(basename "$deb")"
done
