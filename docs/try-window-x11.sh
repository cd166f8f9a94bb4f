#!/usr/bin/env bash
# Tries the window in a real X session: Xvfb with a 1600 by 1000 screen and the Openbox window
# manager. At scale factors 1 and 2, under zh_CN, a run of 300 documents with the built-in engine
# is watched and stopped part way (tests/app/window_trial.cpp says what is checked); then the
# README's screenshot docs/window.png is drawn on that display.
#   docs/try-window-x11.sh [--no-screenshot]
# Packages: xvfb, openbox, xauth (.ci/packages/app.txt).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${INKVEIL_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target inkveil_window_trial inkveil_render_window -j 6 >/dev/null

display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "${wm:-}" "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY="$display" QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
sleep 1

export LANG=zh_CN.UTF-8 LANGUAGE=zh_CN LC_ALL=
status=0
for factor in 1 2; do
    echo "== scale factor $factor"
    QT_SCALE_FACTOR="$factor" "$build/tests/app/inkveil_window_trial" \
        "$root/tests/app/data/report.docx" 300 || status=1
done
if [ "${1:-}" != "--no-screenshot" ]; then
    "$build/tests/app/inkveil_render_window" "$build/src/app/info/inkveil-info.html" \
        "$root/docs/window.png"
    echo "wrote $root/docs/window.png"
fi
exit $status
