#!/usr/bin/env bash
# Setup, configure, build, then run every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

source scripts/build-common.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

qhs_configure
cmake --build build -j "$jobs"
cd build
ctest --output-on-failure -j "$jobs" --timeout 300
