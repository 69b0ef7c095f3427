"""The receiver's FTP server: pyftpdlib over the temporary root, every command recorded.

Transfer types behave as pyftpdlib does them (TYPE A converts line ends both ways), like the box's
daemon. Data key "ftp" makes downloads (RETR) misbehave after a number of bytes:
  {"drop_after": N}   close the session (control and data) after N bytes
  {"stall_after": N}  stop sending after N bytes and answer nothing more, without closing, for
                      "stall_seconds" (default 600)
  {"throttle": B}     send at most B bytes a second (the demo's downloads take a while)
  {"match": TEXT}     only for files whose name contains TEXT
A list of such objects gives each file the first one whose "match" its name contains.
"""

import logging
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer

from .ports import listen

logging.basicConfig(level=logging.ERROR)
logging.getLogger("pyftpdlib").setLevel(logging.ERROR)


class MisbehavingFile:
    """A file read for RETR that drops the session or stalls after a number of bytes, or is sent
    slowly."""

    def __init__(self, real, channel, drop_after=None, stall_after=None, stall_seconds=600.0, throttle=None):
        self._real = real
        self._throttle = throttle
        self._started = time.monotonic()
        self._channel = channel
        self._drop_after = drop_after
        self._stall_after = stall_after
        self._stall_seconds = stall_seconds
        self._sent = 0
        self.name = real.name
        self.closed = False

    def read(self, size=-1):
        limit = self._drop_after if self._drop_after is not None else self._stall_after
        if limit is None:
            limit = float("inf")
        if self._throttle:
            # Small pieces, each sent no earlier than the rate allows.
            size = min(size if size is not None and size > 0 else 8192, max(1, self._throttle // 10))
            due = self._started + self._sent / self._throttle
            wait = due - time.monotonic()
            if wait > 0:
                time.sleep(wait)
        if self._sent >= limit:
            if self._drop_after is not None:
                self._channel.close()
                return b""
            # Stalled: nothing more on either connection until the time is up.
            deadline = time.monotonic() + self._stall_seconds
            while time.monotonic() < deadline and not self._channel._closed:
                time.sleep(0.1)
            return b""
        if size is None or size < 0:
            data = self._real.read() if limit == float("inf") else self._real.read(limit - self._sent)
        else:
            data = self._real.read(int(min(size, limit - self._sent)))
        self._sent += len(data)
        return data

    def seek(self, *args):
        return self._real.seek(*args)

    def close(self):
        self.closed = True
        self._real.close()


def make_handler(state):
    authorizer = DummyAuthorizer()
    authorizer.add_user(state.user, state.password, str(state.ftp_root), perm="elradfmwMT")

    class ReceiverFS(AbstractedFS):
        def open(self, filename, mode):
            real = super().open(filename, mode)
            if "r" not in mode:
                return real
            with state.lock:
                rules = state.data.get("ftp") or {}
                rules = [dict(rule) for rule in (rules if isinstance(rules, list) else [rules])]
            faults = next((rule for rule in rules if rule and rule.get("match", "") in filename), None)
            if not faults:
                return real
            if all(faults.get(key) is None for key in ("drop_after", "stall_after", "throttle")):
                return real
            return MisbehavingFile(real, self.cmd_channel, faults.get("drop_after"), faults.get("stall_after"),
                                   float(faults.get("stall_seconds", 600)), faults.get("throttle"))

    class Handler(FTPHandler):
        banner = "Receiver FTP ready."
        abstracted_fs = ReceiverFS
        use_sendfile = False  # every download goes through ReceiverFS's files

        def pre_process_command(self, line, cmd, arg):
            shown = "******" if cmd.upper() == "PASS" else arg
            state.record(proto="ftp", cmd=cmd.upper(), arg=shown, user=self.username or "")
            return super().pre_process_command(line, cmd, arg)

    Handler.authorizer = authorizer
    Handler.permit_foreign_addresses = False
    Handler.auth_failed_timeout = 0.2
    return Handler


class FtpServer:
    def __init__(self, state, port):
        handler = make_handler(state)
        self._server = listen(port, lambda p: ThreadedFTPServer(("127.0.0.1", p), handler))
        self.port = self._server.address[1]
        self._thread = threading.Thread(target=self._server.serve_forever, kwargs={"timeout": 0.5},
                                        daemon=True)

    def start(self):
        self._thread.start()

    def stop(self):
        self._server.close_all()
