#!/usr/bin/python3
"""Loopback FTP peer for the transfer tests (pyftpdlib; run with Debian's /usr/bin/python3).

Serves --root (read and write) to --user/--password on 127.0.0.1:--port (0: a free one, -1: a
free one below 32768) and prints "READY <port>" once it listens. A file whose name contains "drop" is served only up to
--drop-after bytes; then the server drops the whole session, the way a receiver that goes
away mid-transfer does. A file named in --cut NAME:BYTES is served up to BYTES and its data
connection then closed with "226", as a receiver does that ends a part early. --size-answer gives
the reply to every SIZE (a receiver that counts otherwise or does not know the command). The peer
ends when its standard input closes or after --lifetime seconds.
"""
import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class ShortFile:
    """A read-only file that ends after a number of bytes; with a channel, the whole session ends
    there (no fileno, so pyftpdlib never sends past the end with sendfile)."""

    def __init__(self, real, limit, channel=None):
        self._real = real
        self._left = limit
        self._channel = channel
        self.name = real.name
        self.closed = False

    def read(self, size=-1):
        if self._left <= 0 and self._channel is not None:
            self._channel.close()
            return b""
        data = self._real.read(min(size if size > 0 else self._left, self._left))
        self._left -= len(data)
        return data

    def close(self):
        self.closed = True
        self._real.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", default="root")
    parser.add_argument("--password", default="dreambox")
    parser.add_argument("--drop-after", type=int, default=65536)
    parser.add_argument("--lifetime", type=float, default=300)
    parser.add_argument("--cut", action="append", default=[])
    parser.add_argument("--size-answer", default=None)
    args = parser.parse_args()
    logging.basicConfig(level=logging.WARNING)

    drop_after = args.drop_after
    cuts = {}
    for cut in args.cut:
        name, _, limit = cut.rpartition(":")
        cuts[name] = int(limit)

    class PeerFS(AbstractedFS):
        def open(self, filename, mode):
            real = super().open(filename, mode)
            name = os.path.basename(filename)
            if "drop" in name:
                return ShortFile(real, drop_after, self.cmd_channel)
            if name in cuts:
                return ShortFile(real, cuts[name])
            return real

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmw")

    class Handler(FTPHandler):
        def ftp_SIZE(self, path):
            if args.size_answer is None:
                return super().ftp_SIZE(path)
            self.respond(args.size_answer)
            return None

    Handler.authorizer = authorizer
    Handler.abstracted_fs = PeerFS
    Handler.banner = "peer ready"
    Handler.use_sendfile = True
    Handler.permit_privileged_ports = False

    if args.port >= 0:
        server = FTPServer(("127.0.0.1", args.port), Handler)
    else:
        # A free port below 32768, for clients that read the port as a signed 16-bit number.
        import random
        for _ in range(200):
            try:
                server = FTPServer(("127.0.0.1", random.randint(10000, 32000)), Handler)
                break
            except OSError:
                continue
        else:
            sys.exit("no free port below 32768")

    def stop_when_stdin_closes():
        try:
            sys.stdin.read()
        finally:
            server.close_all()
            os._exit(0)

    threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    print("READY %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
