#!/usr/bin/env bash
# Installs the Debian packages that the build, the program and the tests need.
# Idempotent: does nothing (quietly) when everything is already there.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ ccache pkg-config clang-format
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # a window manager that frames windows, for the test that restarts the real program
  openbox
  # user interface, event loop, images (libxcb1-dev: the window's background on X, and the tests that
  # look at the real program's windows on Xvfb)
  qt6-base-dev qt6-base-dev-tools libgl-dev xvfb xauth libxcb1-dev
  # the toolkit's own texts (standard buttons, file dialogs) in the user's language
  qt6-translations-l10n
  # receiver access, XML, live TV, plugin signals, crypto, GIF writing
  libcurl4-openssl-dev libpugixml-dev libvlc-dev vlc-plugin-base libsigc++-2.0-dev
  libsodium-dev libgif-dev
  # sound visualisations of the radio player
  vlc-plugin-visualization
  # picture outputs of the live-TV player (without them live TV stays black)
  vlc-plugin-video-output
  # the default outside telnet client (puttytel), so the Telnet button works out of the box
  putty
  # simulated receiver and test peers
  python3 python3-pyftpdlib curl
  # private session bus for the desktop-portal tests
  dbus-daemon
  # terminal benchmark reference
  libvterm-dev
  # download-queue benchmark reference (wget -m)
  wget
)
# VLC's plugin cache: without it libVLC opens all of its 350 plugins at every start (45 MB and, on a
# busy machine, seconds). libvlc-bin brings the cache generator, and its package trigger writes the
# cache now and whenever plugins change.
packages+=(libvlc-bin)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
