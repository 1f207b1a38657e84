#!/usr/bin/env bash
# Renders resources/icons/*.svg into the PNG files of resources/icons/png that
# the reader loads at start-up (the command bar at 16, 24, 32 and 48 pixels,
# the window icon at the sizes the window system gets). Run after changing an
# SVG of the bar or the window icon; tests/shell/BarIconsTest fails until then.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O1 -fPIC -o "$work/render-bar-icons" tools/scripts/render-bar-icons/RenderBarIcons.cpp $(pkg-config --cflags --libs Qt6Gui)
bar=16,24,32,48
mkdir -p resources/icons/png
QT_QPA_PLATFORM=offscreen "$work/render-bar-icons" resources/icons resources/icons/png \
    tools:$bar options:$bar back:$bar forward:$bar contents:$bar bookmark:$bar find:$bar findnext:$bar copy:$bar \
    zelbo-reader:16,32,64,128
