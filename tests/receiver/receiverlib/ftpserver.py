"""The receiver's FTP server: pyftpdlib over the temporary root, every command recorded."""

import logging
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer

from .ports import listen

logging.basicConfig(level=logging.ERROR)
logging.getLogger("pyftpdlib").setLevel(logging.ERROR)


def make_handler(state):
    authorizer = DummyAuthorizer()
    authorizer.add_user(state.user, state.password, str(state.ftp_root), perm="elradfmwMT")

    class Handler(FTPHandler):
        banner = "Receiver FTP ready."

        def pre_process_command(self, line, cmd, arg):
            shown = "******" if cmd.upper() == "PASS" else arg
            state.record(proto="ftp", cmd=cmd.upper(), arg=shown, user=self.username or "")
            return super().pre_process_command(line, cmd, arg)

        def ftp_TYPE(self, line):
            # The box sends files unchanged in either type: answer the type, keep transferring bytes.
            super().ftp_TYPE(line)
            self._current_type = "i"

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
