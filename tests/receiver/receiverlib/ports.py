"""Free loopback ports that fit the program's 16-bit signed port fields (at most 32767)."""

import errno
import random

LOW, HIGH = 20000, 32767


def listen(port, make):
    """make(port) builds a listening server; port 0 tries free ports in LOW..HIGH until one binds."""
    if port:
        return make(port)
    for _ in range(500):
        try:
            return make(random.randint(LOW, HIGH))
        except OSError as err:
            if err.errno not in (errno.EADDRINUSE, errno.EACCES):
                raise
    raise OSError(errno.EADDRINUSE, "no free port in %d..%d" % (LOW, HIGH))
