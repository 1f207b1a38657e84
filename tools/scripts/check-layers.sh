#!/usr/bin/env bash
# Checks that every layer includes only its own headers and those of the
# layers below it, so the dependency arrows point down only. Prints each
# include that points up, and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/../.."

# Bottom to top. resources/ is data every layer may read.
layers=(platform encodings sources document dictionary reading layout view qt shell)

status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
    layer=${layers[i]}
    [ -d "$layer" ] || continue
    allowed="resources"
    for ((j = 0; j <= i; j++)); do
        allowed+="|${layers[j]}"
    done
    while IFS= read -r line; do
        echo "up-pointing include: $line"
        status=1
    done < <(grep -rnE '^\s*#\s*include\s+"[a-z]+/' "$layer" --include='*.h' --include='*.cpp' \
        | grep -vE "#\s*include\s+\"($allowed)/" || true)
done
if [ $status -eq 0 ]; then
    echo "layers: ${layers[*]}: every include points down"
fi
exit $status
