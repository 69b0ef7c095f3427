# Sourced by test.sh, run.sh and tour.sh from the repository root: one configuration (flags, build
# type, compiler cache settings), so one build folder and the compiler cache serve all of them.

# Cache hits across clones in other folders (CI builds a fresh clone each time).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

qhs_configure() {
  cmake -S . -B build -G Ninja -DQHS_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
}

# What the program needs at run time: itself, the server programs it starts, the telnet window, the
# download server, and the plugin host with its plugin (the demo receiver's EPG search).
QHS_PROGRAM_TARGETS=(quillhavensuite fernlow wendmoor corvath kestrine tarnwell brackwater quillhaven-host
  quillhaven)
