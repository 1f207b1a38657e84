#!/usr/bin/env bash
# Renders the application icon (resources/icons/zelbo-reader.svg) into the
# PNG sizes of the hicolor theme, resources/icons/hicolor/SIZExSIZE/. Run it
# after changing the SVG and commit the PNGs; the build only installs them.
# Needs rsvg-convert (Debian's librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../.."
for size in 16 32 48 64 128 256; do
    folder=resources/icons/hicolor/${size}x${size}
    mkdir -p "$folder"
    rsvg-convert --width "$size" --height "$size" resources/icons/zelbo-reader.svg -o "$folder/zelbo-reader.png"
done
