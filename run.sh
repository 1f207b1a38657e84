#!/usr/bin/env bash
# ./run.sh [BOOK]: installs what is missing, builds, and opens BOOK (or the
# bundled sample) in the reader.
set -euo pipefail
cd "$(dirname "$0")"
source tools/scripts/common.sh

zelbo_install_dependencies
zelbo_build build Release

book=${1:-resources/sample.txt}
if [ ! -e "$book" ]; then
    echo "run.sh: no such file: $book" >&2
    exit 1
fi

# Until the reader window lands, show what the core makes of the book: the
# detected code page and the text decoded with it.
detected=$(build/bin/zelbo detect "$book")
codepage=${detected%%$'\t'*}
echo "Detected code page: $detected"
build/bin/zelbo decode --codepage "$codepage" "$book"
