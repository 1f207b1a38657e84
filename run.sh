#!/usr/bin/env bash
# ./run.sh [BOOK]: installs what is missing, builds, and opens BOOK (or the
# bundled sample) in the reader.
set -euo pipefail
cd "$(dirname "$0")"
source tools/scripts/common.sh

zelbo_install_dependencies
zelbo_build build Release

book=${1:-resources/sample.txt}
# A book inside an archive ("library.zip\dir\book.fb2") is no file of its own,
# so only an existing file is made absolute; the reader reports what it cannot open.
if [ -e "$book" ]; then
    book=$(realpath "$book")
fi

# With a display the reader opens the book (a reader already running takes it
# over, and this start ends with status 0); without one the first page is
# painted to a PNG as the reader would show it.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    build/bin/zelbo-reader "$book"
else
    mkdir -p out
    png="out/$(basename "$book").png"
    build/bin/zelbo render "$book" -o "$png" >/dev/null
    echo "$(realpath "$png")"
fi
