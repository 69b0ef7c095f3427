"""Page registry: modules under pages/ register handlers for request paths here.

A page module defines ``register(registry)`` and calls, for example::

    def register(registry):
        registry.page("/xml/boxstatus", boxstatus)             # exact path, login required
        registry.page("/getEPGSearch", search, optional=True)  # unknown (404) unless the data set's
                                                               # "pages_on" list names it
        registry.page("/__requests", record, auth=False)       # no login needed
        registry.prefix("/__test/", handler)                   # every path starting so
        registry.service(start_telnet)                         # started once HTTP and FTP are up

A dynamic page matches only a GET whose path before "?" equals its name, as on the receiver; every
other request goes to the file resolver (httpserver.py). A handler is ``handler(request, state)`` and
returns a Response, bytes or str (str is sent as UTF-8, as a 200 without Content-Type).
Raise NotFound to answer with the receiver's "Error 404" page.
"""

import re

REASONS = {200: "OK", 204: "No Content", 302: "Found", 400: "Bad Request", 401: "Unauthorized",
           403: "Forbidden", 404: "Not found", 405: "Method not allowed", 500: "Internal server error"}


class Response:
    """One answer. content_type None sends no Content-Type header (many receiver pages do that);
    reason None takes the usual phrase, "" leaves it empty; length False sends no Content-Length
    (the receiver's error pages)."""

    def __init__(self, body=b"", status=200, content_type=None, headers=None, stream=None, reason=None,
                 length=True):
        self.body = body if isinstance(body, bytes) else str(body).encode("utf-8")
        self.status = status
        self.content_type = content_type
        self.headers = dict(headers or {})
        self.reason = REASONS.get(status, "") if reason is None else reason
        self.length = length
        # Optional callable(out) that produces the body itself (slow or stalling answers).
        self.stream = stream


def error_page(status, headers=None):
    """The receiver's error answer: small HTML page, text/html, no Content-Length."""
    reason = REASONS[status]
    body = ("<html><head><title>Error %d</title></head><body><h1>Error %d: %s</h1></body></html>\n"
            % (status, status, reason))
    return Response(body, status, content_type="text/html", headers=headers, length=False)


def unauthorized():
    return error_page(401, {"WWW-Authenticate": 'Basic realm="dreambox"'})


def no_content(content_type=None):
    """What the receiver's control commands answer (closeWindow outside PDA mode)."""
    return Response(b"", 204, content_type=content_type)


class NotFound(Exception):
    pass


class Request:
    """One HTTP request as handlers see it."""

    def __init__(self, method, path, raw_query, query, headers, user, raw_target):
        self.method = method
        self.path = path                # the path before "?" as sent (the receiver does not decode it)
        self.raw_query = raw_query      # the query exactly as sent
        self.query = query              # dict name -> first value, %-decoded, "+" as blank
        self.headers = headers
        self.user = user
        self.raw_target = raw_target    # the request target exactly as sent

    def arg(self, name, default=""):
        return self.query.get(name, default)


class Page:
    def __init__(self, handler, auth, optional):
        self.handler = handler
        self.auth = auth
        self.optional = optional


class Registry:
    def __init__(self):
        self._exact = {}
        self._prefixes = []
        self._patterns = []
        self.services = []

    def page(self, path, handler, auth=True, optional=False):
        self._exact[path] = Page(handler, auth, optional)

    def prefix(self, path, handler, auth=True, optional=False):
        self._prefixes.append((path, Page(handler, auth, optional)))
        self._prefixes.sort(key=lambda item: -len(item[0]))

    def pattern(self, regex, handler, auth=True, optional=False):
        self._patterns.append((re.compile(regex), Page(handler, auth, optional)))

    def service(self, start):
        """start(state) -> dict merged into the ready line (e.g. {"telnet_port": 2323}), or None."""
        self.services.append(start)

    def find(self, path, pages_on=()):
        """The Page for a path, or None (an optional page counts only when named in pages_on)."""
        page = self._exact.get(path)
        if page is None:
            for prefix, candidate in self._prefixes:
                if path.startswith(prefix):
                    page = candidate
                    break
        if page is None:
            for regex, candidate in self._patterns:
                if regex.fullmatch(path):
                    page = candidate
                    break
        if page is not None and page.optional and path not in pages_on:
            return None
        return page

    def handler(self, path):
        """The handler registered for a path (optional or not), or None."""
        page = self.find(path, pages_on=(path,))
        return page.handler if page else None
