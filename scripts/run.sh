#!/usr/bin/env bash
# Setup, build what the program needs (not the tests), then start QuillhavenSuite (under xvfb-run
# when there is no display). It configures as scripts/test.sh does, so either one's build serves both.
#   scripts/run.sh          the suite with your own data folder (~/.local/share/QuillhavenSuite)
#   scripts/run.sh --demo   the suite against the simulated receiver on this machine, in a fresh data
#                           folder of its own with a profile that points at it
set -euo pipefail
cd "$(dirname "$0")/.."

demo=0
for arg in "$@"; do
  case "$arg" in
    --demo) demo=1 ;;
    *) echo "usage: scripts/run.sh [--demo]" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh

source scripts/build-common.sh
echo "run.sh: building the program and its servers into build/ (the first build takes several minutes;"
echo "run.sh: later ones, and one after scripts/test.sh, only what changed)"
qhs_configure
cmake --build build -j "$(nproc)" --target "${QHS_PROGRAM_TARGETS[@]}"

program=(build/bin/quillhavensuite)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  program=(xvfb-run -a "${program[@]}")
  echo "run.sh: no display here (DISPLAY is not set): the program runs on a virtual display (xvfb-run)"
  echo "run.sh: that nobody sees; it ends when you press Ctrl+C. To see it, start run.sh in a desktop"
  echo "run.sh: session, or with DISPLAY set to a display you can see (for example DISPLAY=:0, or ssh -X)."
fi

if [ "$demo" -eq 0 ]; then
  exec "${program[@]}"
fi

# --- demo: the simulated receiver on loopback and a data folder of its own ---
demo_dir=$(mktemp -d "${TMPDIR:-/tmp}/quillhaven-demo.XXXXXX")
receiver_pid=
cleanup() {
  if [ -n "$receiver_pid" ]; then
    kill "$receiver_pid" 2>/dev/null || true
    wait "$receiver_pid" 2>/dev/null || true
  fi
  rm -rf "$demo_dir"
}
trap cleanup EXIT INT TERM

# Ports below 32768: profiles keep the HTTP port as a 16-bit number.
free_port() {
  /usr/bin/python3 - <<'PY'
import random, socket
for _ in range(200):
    port = random.randint(20000, 32000)
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            continue
        print(port)
        break
PY
}
http_port=$(free_port)
telnet_port=$(free_port)

# The receiver answers as the real firmware does (no EPG search page: the plugin road, run by the
# plugin host when it is built). Its recordings are a few MB and its FTP sends 1 MB a second, so a
# download's progress can be watched. Live TV streams for as long as the demo runs.
plugin_host=()
[ -x build/bin/quillhaven-host ] && plugin_host=(--plugin-host "$PWD/build/bin/quillhaven-host")
/usr/bin/python3 tests/receiver/receiver.py --http-port "$http_port" --ftp-port 0 --telnet-port "$telnet_port" \
  --user root --password dreambox --root "$demo_dir/receiver" --lifetime 43200 --stream-seconds 0 \
  "${plugin_host[@]}" \
  --data tests/receiver/demo.json \
  >"$demo_dir/receiver.out" 2>"$demo_dir/receiver.err" &
receiver_pid=$!
for _ in $(seq 1 100); do
  grep -q '^READY' "$demo_dir/receiver.out" 2>/dev/null && break
  if ! kill -0 "$receiver_pid" 2>/dev/null; then
    echo "run.sh: the simulated receiver did not start:" >&2
    cat "$demo_dir/receiver.err" >&2
    exit 1
  fi
  sleep 0.1
done
grep -q '^READY' "$demo_dir/receiver.out" || { echo "run.sh: the simulated receiver is not ready" >&2; exit 1; }
# The suite and its servers reach the simulated receiver's FTP server on its own port.
QHS_RECEIVER_FTP_PORT=$(sed -n 's/^READY //p' "$demo_dir/receiver.out" |
  /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["ftp_port"])')
export QHS_RECEIVER_FTP_PORT

export XDG_DATA_HOME="$demo_dir/data"
export XDG_CACHE_HOME="$demo_dir/cache"
data_folder="$XDG_DATA_HOME/QuillhavenSuite"
mkdir -p "$data_folder" "$XDG_CACHE_HOME"

# Writes a property-bag file as the suite does (header 0x2011, 1, n, 0; then the entries, each a
# text): write_bag FILE NAME=VALUE...
write_bag() {
  /usr/bin/python3 - "$@" <<'PY'
import struct, sys
path = sys.argv[1]
entries = [pair.split("=", 1) for pair in sys.argv[2:]]
body = struct.pack("<I", len(entries))
for name, value in entries:
    n, v = name.encode(), value.encode()
    body += struct.pack("<H", len(n)) + n + b"\x08" + struct.pack("<I", len(v)) + v
with open(path, "wb") as f:
    f.write(struct.pack("<HHIi", 0x2011, 1, len(body), 0) + body)
PY
}

# The demo profile. The password is written in clear, which the suite reads as such and seals with
# its next save.
(umask 077 && write_bag "$data_folder/profiles.dat" Count=1 Active=1 "Name1=Demo receiver" IP1=127.0.0.1 \
  UserName1=root Passwort1=dreambox "HTTPPort1=$http_port" "TelnetPort1=$telnet_port")
# English chosen, so the demo opens straight into the main window instead of the language chooser.
write_bag "$data_folder/language.dat" Sprache=Resource.English
# Downloads, screenshots and the wallpaper picture land in the demo's folder, not in the user's own
# ones: the settings name the first two, and the demo's own user folders (XDG user dirs, read from the
# configuration folder) make its Pictures the pictures folder and its Downloads the download folder.
mkdir -p "$demo_dir/Downloads" "$demo_dir/Pictures" "$demo_dir/config"
write_bag "$data_folder/user.dat" "MarrowbyInitialDir=$demo_dir/Downloads" "CorvathInitialDir=$demo_dir/Pictures"
printf 'XDG_DOWNLOAD_DIR="%s"\nXDG_PICTURES_DIR="%s"\n' "$demo_dir/Downloads" "$demo_dir/Pictures" \
  >"$demo_dir/config/user-dirs.dirs"
export XDG_CONFIG_HOME="$demo_dir/config"

echo "run.sh: simulated receiver on 127.0.0.1:$http_port (user root, password dreambox); data in $data_folder"
status=0
"${program[@]}" || status=$?
exit "$status"
