"""The receiver's web server on 127.0.0.1, answering the way the firmware's server does.

One request per connection; the status line echoes the request's HTTP version; headers are only those
a page sets plus "Connection: close" (and Content-Length for dynamic pages), in byte order, never Date
or Server. Resolver order: dynamic pages (GET, exact path before "?"), then files. Unknown paths fall
to the file resolver and answer 404 before any login check; "/root/..." always needs the login.
"""

import base64
import binascii
import socketserver
import threading
import time
import traceback
import urllib.parse

from .ports import listen
from .registry import NotFound, Request, Response, error_page, unauthorized

MIME = {".html": "text/html", ".htm": "text/html", ".jpg": "image/jpeg", ".jpeg": "image/jpeg",
        ".gif": "image/gif", ".css": "text/css", ".png": "image/png", ".xml": "text/xml",
        ".xsl": "text/xsl"}
MAX_HEADER_BYTES = 65536


def parse_query(raw_query):
    """The receiver's option parsing: "&"-separated key=value, values %-decoded with "+" as blank,
    keys as sent, the first of duplicate keys wins."""
    query = {}
    for part in raw_query.lstrip("?").split("&"):
        if not part:
            continue
        name, _, value = part.partition("=")
        if name not in query:
            query[name] = urllib.parse.unquote_plus(value, errors="replace")
    return query


def mime_type(path):
    name = path.rsplit("/", 1)[-1].lower()
    if ".ts" in name:
        return "binary/ts"
    dot = name.rfind(".")
    return MIME.get(name[dot:] if dot >= 0 else "", "text/unknown")


def check_login(headers, state):
    """(user, ok): the header must be named exactly "Authorization" and hold "Basic " and a base64
    text of whole 4-character groups."""
    value = headers.get("Authorization")
    if value is None or not value.startswith("Basic "):
        return "", False
    encoded = value[6:].strip()
    if len(encoded) % 4 != 0:
        return "", False
    try:
        decoded = base64.b64decode(encoded, validate=True).decode("latin-1")
    except (binascii.Error, ValueError):
        return "", False
    user, _, password = decoded.partition(":")
    return user, (user == state.user and password == state.password)


class FileResolver:
    """Files: "/root/" is the receiver's "/" (the FTP root, login always), "/rootX/" the same with a
    recording's slices joined, everything else the web interface's own folder (empty here: 404)."""

    def __init__(self, state):
        self.state = state

    def answer(self, method, path, login_ok):
        if method not in ("GET", "PUT"):
            return error_page(405)
        if "../" in path:
            return error_page(403)
        if path.endswith("/"):
            path += "index.html"
        for prefix, joined in (("/rootX/", True), ("/root/", False)):
            if path.startswith(prefix):
                if not login_ok:
                    return unauthorized()
                if method == "PUT":
                    return error_page(405)
                return self._file(urllib.parse.unquote(path[len(prefix) - 1:], errors="replace"), joined)
        return error_page(404)

    def _file(self, remote, joined):
        try:
            local = self.state.ftp_path(remote)
        except ValueError:
            return error_page(403)
        if not local.is_file():
            return error_page(404)
        body = local.read_bytes()
        if joined and local.name.endswith(".ts"):
            number = 1
            while True:
                part = local.with_name("%s.%03d" % (local.name, number))
                if not part.is_file():
                    break
                body += part.read_bytes()
                number += 1
        return Response(body, content_type=mime_type(remote))


def make_handler(state, registry):
    files = FileResolver(state)

    class Handler(socketserver.StreamRequestHandler):
        def handle(self):
            self.connection.settimeout(60)
            try:
                line = self.rfile.readline(MAX_HEADER_BYTES)
            except OSError:
                return
            if not line.strip():
                return
            headers, ok = self._read_headers()
            parts = line.decode("latin-1").rstrip("\r\n").split(" ")
            if not ok or len(parts) != 3 or len(parts[2]) != 8 or not parts[2].startswith("HTTP/"):
                version = parts[2] if len(parts) == 3 and len(parts[2]) == 8 else "HTTP/1.0"
                self._send(version, "GET", error_page(400))
                return
            method, target, version = parts
            self._serve(method, target, version, headers)

        def _read_headers(self):
            headers = {}
            total = 0
            while True:
                try:
                    line = self.rfile.readline(MAX_HEADER_BYTES)
                except OSError:
                    return headers, False
                total += len(line)
                if not line or total > MAX_HEADER_BYTES:
                    return headers, False
                text = line.decode("latin-1").rstrip("\r\n")
                if not text:
                    return headers, True
                name, _, value = text.partition(":")
                headers.setdefault(name, value.strip())

        def _serve(self, method, target, version, headers):
            raw_path, _, raw_query = target.partition("?")
            user, login_ok = check_login(headers, state)
            with state.lock:
                pages_on = list(state.data.get("pages_on") or [])
                locked = bool(state.data.get("web_locked", True))
                hold = dict(state.data.get("hold") or {})
                delay = dict(state.data.get("delay") or {})
            page = registry.find(raw_path, pages_on) if method == "GET" else None
            entry = dict(proto="http", method=method, path=raw_path, query=raw_query, target=target,
                         user=user, login_ok=login_ok,
                         headers={k: v for k, v in headers.items() if k.lower() != "authorization"})
            if any(raw_path.startswith(prefix) for prefix in hold.get("paths") or []):
                # A receiver that took the request and never answers it (the connection stays open).
                entry["event"] = "held"
                state.record(**entry)
                time.sleep(float(hold.get("seconds", 120)))
                return
            if any(raw_path.startswith(prefix) for prefix in delay.get("paths") or []):
                # A slow receiver: the request is noted when it arrives and answered after a while.
                state.record(**dict(entry, event="delayed"))
                time.sleep(float(delay.get("seconds", 1)))
            if page is None:
                response = files.answer(method, raw_path, login_ok)
            elif page.auth and locked and not login_ok:
                response = unauthorized()
            else:
                request = Request(method, raw_path, raw_query, parse_query(raw_query), headers, user, target)
                try:
                    result = page.handler(request, state)
                    response = result if isinstance(result, Response) else Response(result)
                except NotFound:
                    response = error_page(404)
                except Exception:
                    # A broken page shows in the test's output and as status 500 in the record.
                    traceback.print_exc()
                    response = error_page(500)
            entry["status"] = response.status
            state.record(**entry)
            try:
                self._send(version, method, response)
            except (BrokenPipeError, ConnectionResetError, OSError):
                pass

        def _send(self, version, method, response):
            headers = dict(response.headers)
            headers["Connection"] = "close"
            if response.content_type is not None:
                headers["Content-Type"] = response.content_type
            if response.length and response.stream is None:
                headers["Content-Length"] = str(len(response.body))
            head = "%s %d %s\r\n" % (version, response.status, response.reason)
            for name in sorted(headers, key=lambda n: n.encode("latin-1")):
                head += "%s: %s\r\n" % (name, headers[name])
            self.wfile.write(head.encode("latin-1") + b"\r\n")
            if method != "HEAD":
                if response.stream is None:
                    self.wfile.write(response.body)
                else:
                    self.wfile.flush()
                    response.stream(self.wfile)
            self.wfile.flush()

    return Handler


class _Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


class HttpServer:
    def __init__(self, state, registry, port):
        handler = make_handler(state, registry)
        self._server = listen(port, lambda p: _Server(("127.0.0.1", p), handler))
        self.port = self._server.server_address[1]
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    def start(self):
        self._thread.start()

    def stop(self):
        self._server.shutdown()
