#!/usr/bin/env bash
# The screen tour: builds the program and the tour, then walks the main window against the simulated
# receiver with the demo data on a virtual X display with a window manager, once on a 1600x1000 and
# once on a 1024x700 screen, in English and in German and in a narrow window, and writes one picture
# per view, dialog and state with an index page to look at them. The live-TV player draws its picture there as on a desktop.
#   scripts/tour.sh [FOLDER]   the pictures and FOLDER/index.html (default: build/tour)
set -euo pipefail
cd "$(dirname "$0")/.."

folder=${1:-build/tour}
bash scripts/setup.sh

source scripts/build-common.sh
echo "tour.sh: building the program and the tour into build/"
qhs_configure
cmake --build build -j "$(nproc)" --target "${QHS_PROGRAM_TARGETS[@]}" qhs-screen-tour

rm -rf "$folder"
mkdir -p "$folder"
export QT_QPA_PLATFORM=xcb
export QHS_BIN_DIR="$PWD/build/bin" QHS_LIB_DIR="$PWD/build/lib" QHS_SOURCE_DIR="$PWD"
sizes=(1600x1000 1024x700)
for size in "${sizes[@]}"; do
  echo "tour.sh: the tour on a ${size} screen"
  xvfb-run -a -s "-screen 0 ${size}x24 -nolisten tcp" build/tests/qhs-screen-tour "$folder"
done
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Screen tour</title></head><body>'
  echo '<h1>Screen tour</h1><ul>'
  for size in "${sizes[@]}"; do echo "<li><a href=\"index-${size}.html\">on a ${size} screen</a></li>"; done
  echo '</ul></body></html>'
} >"$folder/index.html"
echo "tour.sh: the pictures are in $folder; open $folder/index.html"
