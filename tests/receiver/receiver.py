#!/usr/bin/python3
"""Simulated receiver for tests and the demo: web interface (HTTP, basic login), FTP and optional
further services, all on 127.0.0.1, answering from a small data set and recording every request.

Run with Debian's /usr/bin/python3 (it has pyftpdlib). Ports 0 pick free ports up to 32767 (they
must fit the program's 16-bit port fields; receiverlib/ports.py). When everything
listens it prints one line to stdout:

    READY {"host": "127.0.0.1", "http_port": ..., "ftp_port": ..., "ftp_root": ..., "log": ..., ...}

It ends by itself after --lifetime seconds, on SIGTERM/SIGINT, when its parent process ends, and
(with --watch-stdin) when its standard input closes.

Pages live in pages/*.py; each module's register(registry) adds handlers (see receiverlib/registry.py)
and an optional add_arguments(parser) adds command-line options. Data sets: data/default.json, then
every other data/*.json (sorted) and finally --data FILE, merged by top-level key.
"""

import argparse
import ctypes
import importlib
import json
import os
import pathlib
import shutil
import signal
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from receiverlib import recordings  # noqa: E402
from receiverlib.ftpserver import FtpServer  # noqa: E402
from receiverlib.httpserver import HttpServer  # noqa: E402
from receiverlib.registry import Registry  # noqa: E402
from receiverlib.state import State  # noqa: E402


def load_page_modules():
    modules = []
    for path in sorted((HERE / "pages").glob("*.py")):
        if path.name.startswith("_"):
            continue
        modules.append(importlib.import_module("pages." + path.stem))
    return modules


def load_data(extra):
    data = json.loads((HERE / "data" / "default.json").read_text(encoding="utf-8"))
    files = [p for p in sorted((HERE / "data").glob("*.json")) if p.name != "default.json"]
    if extra:
        files.append(pathlib.Path(extra))
    for path in files:
        data.update(json.loads(path.read_text(encoding="utf-8")))
    return data


def populate_root(state):
    """The receiver's folders, and the files of every recording of the data set."""
    for folder in ("hdd/movie", "tmp", "var/tuxbox/config/enigma", "var/tuxbox/plugins"):
        (state.ftp_root / folder).mkdir(parents=True, exist_ok=True)
    recordings.populate(state)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--http-port", type=int, default=0)
    parser.add_argument("--ftp-port", type=int, default=0)
    parser.add_argument("--telnet-port", type=int, default=None,
                        help="start the telnet service on this port (0: a free one); off when absent")
    parser.add_argument("--user", default="root")
    parser.add_argument("--password", default="dreambox")
    parser.add_argument("--root", default=None, help="FTP root folder (default: a new temporary folder)")
    parser.add_argument("--log", default=None, help="request record, JSON lines (default: beside the root)")
    parser.add_argument("--data", default=None, help="JSON file merged over the data set")
    parser.add_argument("--lifetime", type=float, default=600.0)
    parser.add_argument("--watch-stdin", action="store_true", help="end when standard input closes")
    modules = load_page_modules()
    for module in modules:
        if hasattr(module, "add_arguments"):
            module.add_arguments(parser)
    args = parser.parse_args()

    # End with the parent, even when it is killed.
    try:
        ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except Exception:
        pass
    parent = os.getppid()

    own_root = args.root is None
    root = pathlib.Path(tempfile.mkdtemp(prefix="qhs-receiver-") if own_root else args.root).resolve()
    root.mkdir(parents=True, exist_ok=True)
    log_path = pathlib.Path(args.log) if args.log else root.parent / (root.name + ".requests.jsonl")
    log_path.write_text("")

    data = load_data(args.data)
    state = State(args, data, root, log_path)
    populate_root(state)

    registry = Registry()
    for module in modules:
        if hasattr(module, "register"):
            module.register(registry)

    http = HttpServer(state, registry, args.http_port)
    ftp = FtpServer(state, args.ftp_port)
    http.start()
    ftp.start()
    ready = {"host": "127.0.0.1", "http_port": http.port, "ftp_port": ftp.port, "ftp_root": str(root),
             "log": str(log_path), "user": args.user}
    for start in registry.services:
        info = start(state)
        if info:
            ready.update(info)
    print("READY " + json.dumps(ready), flush=True)

    stop = threading.Event()
    # A handler takes no lock: it runs in the main thread, which may hold the event's own lock
    # inside stop.wait(), and setting the event there deadlocked it for good.
    signalled = []
    signal.signal(signal.SIGTERM, lambda *_: signalled.append(True))
    signal.signal(signal.SIGINT, lambda *_: signalled.append(True))
    if args.watch_stdin:
        def watch():
            try:
                while sys.stdin.buffer.read(4096):
                    pass
            finally:
                stop.set()
        threading.Thread(target=watch, daemon=True).start()

    deadline = time.monotonic() + args.lifetime
    while not stop.wait(0.2):
        if signalled or time.monotonic() > deadline or os.getppid() != parent:
            break

    # Listeners and connections close with the process; only a root of our own needs removing.
    if own_root:
        shutil.rmtree(root, ignore_errors=True)
        try:
            log_path.unlink()
        except OSError:
            pass
    os._exit(0)


if __name__ == "__main__":
    main()
