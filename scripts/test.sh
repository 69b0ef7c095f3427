#!/usr/bin/env bash
# Setup, configure, build, then run every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# Cache hits across clones in other folders (CI builds a fresh clone each time).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

cmake -S . -B build -G Ninja -DQHS_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
cd build
ctest --output-on-failure -j "$jobs" --timeout 300
