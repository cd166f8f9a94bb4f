#!/bin/sh
# The window on a 1600 by 1000 screen at scale factors 1, 1.5 and 2: it must open inside the
# screen's available area with every text fitting its control. The screenshots stay in OUTDIR.
#   window-on-screens.sh RENDER_PROGRAM INFO_PAGE SCREEN_CONFIG OUTDIR
set -eu
render="$1" page="$2" screen="$3" out="$4"
mkdir -p "$out"
for factor in 1 1.5 2; do
    echo "scale factor $factor: $out/window-scale-$factor.png"
    QT_SCALE_FACTOR="$factor" QT_QPA_PLATFORM="offscreen:configfile=$screen" \
        "$render" "$page" "$out/window-scale-$factor.png" --check
done
