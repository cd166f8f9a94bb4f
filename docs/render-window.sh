#!/usr/bin/env bash
# Draws the main window on the offscreen platform into docs/window.png.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${INKVEIL_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target inkveil_render_window -j 6
QT_QPA_PLATFORM=offscreen "$build/tests/app/inkveil_render_window" \
    "$build/src/app/info/inkveil-info.html" "$root/docs/window.png"
echo "wrote $root/docs/window.png"
