"""Free loopback ports that fit the program's 16-bit signed port fields (at most 32767)."""

import errno
import random

LOW, HIGH = 20000, 32767


def _busy(err):
    """True for a port in use; pyftpdlib wraps the bind error in a new OSError without an errno."""
    while err is not None:
        if getattr(err, "errno", None) in (errno.EADDRINUSE, errno.EACCES):
            return True
        inner = err.args[0] if err.args and isinstance(err.args[0], OSError) else None
        err = inner
    return False


def listen(port, make):
    """make(port) builds a listening server; port 0 tries free ports in LOW..HIGH until one binds."""
    if port:
        return make(port)
    for _ in range(500):
        try:
            return make(random.randint(LOW, HIGH))
        except OSError as err:
            if not _busy(err):
                raise
    raise OSError(errno.EADDRINUSE, "no free port in %d..%d" % (LOW, HIGH))
