"""Page registry: modules under pages/ register handlers for request paths here.

A page module defines ``register(registry)`` and calls, for example::

    def register(registry):
        registry.page("/xml/boxstatus", boxstatus)          # exact path
        registry.prefix("/cgi-bin/ls", listing)             # path and everything below it
        registry.page("/update", update, auth=False)        # no login needed
        registry.service(start_telnet)                      # started once HTTP and FTP are up

A handler is ``handler(request, state)`` and returns a Response, bytes or str (str is sent as UTF-8).
Raise NotFound to answer with the receiver's "Error 404" page.
"""

import re


class Response:
    def __init__(self, body=b"", status=200, content_type="text/html; charset=utf-8", headers=None,
                 stream=None):
        self.body = body if isinstance(body, bytes) else str(body).encode("utf-8")
        self.status = status
        self.content_type = content_type
        self.headers = dict(headers or {})
        # Optional callable(write) that produces the body itself (slow or stalling answers).
        self.stream = stream


class NotFound(Exception):
    pass


class Request:
    """One HTTP request as handlers see it."""

    def __init__(self, method, path, raw_query, query, headers, user, raw_target):
        self.method = method
        self.path = path                # decoded path without the query
        self.raw_query = raw_query      # the query exactly as sent
        self.query = query              # dict name -> last value (decoded as UTF-8, errors replaced)
        self.headers = headers
        self.user = user
        self.raw_target = raw_target    # the request target exactly as sent

    def arg(self, name, default=""):
        return self.query.get(name, default)


class Registry:
    def __init__(self):
        self._exact = {}
        self._prefixes = []
        self._patterns = []
        self.services = []

    def page(self, path, handler, auth=True):
        self._exact[path] = (handler, auth)

    def prefix(self, path, handler, auth=True):
        self._prefixes.append((path, handler, auth))
        self._prefixes.sort(key=lambda item: -len(item[0]))

    def pattern(self, regex, handler, auth=True):
        self._patterns.append((re.compile(regex), handler, auth))

    def service(self, start):
        """start(state) -> dict merged into the ready line (e.g. {"telnet_port": 2323}), or None."""
        self.services.append(start)

    def find(self, path):
        """(handler, auth) for a path, or None."""
        if path in self._exact:
            return self._exact[path]
        for prefix, handler, auth in self._prefixes:
            if path.startswith(prefix):
                return handler, auth
        for regex, handler, auth in self._patterns:
            if regex.fullmatch(path):
                return handler, auth
        return None
