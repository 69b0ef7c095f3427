#!/usr/bin/env bash
# The screen tour: builds the program and the tour, then walks the main window against the simulated
# receiver with the demo data, headless, and writes one picture per view, dialog and state at
# 1600x1000 and at 1024x700, with an index page to look at them.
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
export QT_QPA_PLATFORM=offscreen
export QHS_BIN_DIR="$PWD/build/bin" QHS_LIB_DIR="$PWD/build/lib" QHS_SOURCE_DIR="$PWD"
build/tests/qhs-screen-tour "$folder"
echo "tour.sh: the pictures are in $folder; open $folder/index.html"
