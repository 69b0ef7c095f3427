"""The receiver's state: its data set, FTP root, settings and the request record."""

import json
import threading
import time


class State:
    def __init__(self, args, data, ftp_root, log_path):
        self.args = args                # parsed command line (args.telnet_port, args.user, ...)
        self.data = data                # the data set (dict loaded from data/*.json), changed by commands
        self.ftp_root = ftp_root        # pathlib.Path of the FTP root on this machine
        self.user = args.user
        self.password = args.password
        self.lock = threading.RLock()   # take it when reading or changing data from a handler
        self._log_path = log_path
        self._log_lock = threading.Lock()
        self.extra = {}                 # free room for page modules to keep their own state

    def record(self, **entry):
        """Append one request to the record (one JSON object per line)."""
        entry.setdefault("time", time.time())
        line = json.dumps(entry, ensure_ascii=False)
        with self._log_lock:
            with open(self._log_path, "a", encoding="utf-8") as log:
                log.write(line + "\n")

    def requests(self):
        with self._log_lock:
            try:
                with open(self._log_path, encoding="utf-8") as log:
                    return [json.loads(line) for line in log if line.strip()]
            except FileNotFoundError:
                return []

    def clear_requests(self):
        with self._log_lock:
            open(self._log_path, "w").close()

    def ftp_path(self, remote):
        """Local path of a remote FTP path such as "/tmp/quillhaven" (stays inside the root)."""
        root = self.ftp_root.resolve()
        local = (root / remote.lstrip("/")).resolve()
        if local != root and root not in local.parents:
            raise ValueError("path outside the FTP root: %r" % remote)
        return local
