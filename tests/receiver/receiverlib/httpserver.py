"""The receiver's web interface: HTTP with basic login on 127.0.0.1, pages from the registry."""

import base64
import http.server
import threading
import traceback
import urllib.parse

from .ports import listen
from .registry import NotFound, Request, Response

ERROR_401 = (b"<html><head><title>Error 401</title></head><body>"
             b"<h1>Error 401: Unauthorized</h1></body></html>")
ERROR_404 = (b"<html><head><title>Error 404</title></head><body>"
             b"<h1>Error 404: Not Found</h1></body></html>")


def _parse_query(raw_query):
    query = {}
    for part in raw_query.split("&"):
        if not part:
            continue
        name, _, value = part.partition("=")
        name = urllib.parse.unquote_plus(name, errors="replace")
        query[name] = urllib.parse.unquote_plus(value, errors="replace")
    return query


def make_handler(state, registry):
    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = "Receiver"
        sys_version = ""
        protocol_version = "HTTP/1.0"

        def log_message(self, format, *args):  # keep stderr quiet
            pass

        def _login(self):
            """(user, ok) from the Authorization header."""
            header = self.headers.get("Authorization", "")
            if not header.lower().startswith("basic "):
                return "", False
            try:
                decoded = base64.b64decode(header[6:].strip()).decode("latin-1")
            except Exception:
                return "", False
            user, _, password = decoded.partition(":")
            return user, (user == state.user and password == state.password)

        def _send(self, response):
            self.send_response(response.status)
            self.send_header("Content-Type", response.content_type)
            for name, value in response.headers.items():
                self.send_header(name, value)
            if response.stream is None:
                self.send_header("Content-Length", str(len(response.body)))
                self.end_headers()
                self.wfile.write(response.body)
            else:
                self.end_headers()
                self.wfile.flush()
                response.stream(self.wfile)

        def do_GET(self):
            target = self.path
            raw_path, _, raw_query = target.partition("?")
            path = urllib.parse.unquote(raw_path, errors="replace")
            user, login_ok = self._login()
            found = registry.find(path)
            entry = dict(proto="http", method=self.command, path=path, query=raw_query, target=target,
                         user=user, login_ok=login_ok,
                         headers={k: v for k, v in self.headers.items() if k.lower() != "authorization"})
            needs_login = found is None or found[1]
            if needs_login and not login_ok:
                response = Response(ERROR_401, 401, headers={"WWW-Authenticate": 'Basic realm="dreambox"'})
            elif found is None:
                response = Response(ERROR_404, 404)
            else:
                request = Request(self.command, path, raw_query, _parse_query(raw_query), self.headers, user,
                                  target)
                try:
                    result = found[0](request, state)
                    response = result if isinstance(result, Response) else Response(result)
                except NotFound:
                    response = Response(ERROR_404, 404)
                except Exception:
                    # A broken page shows in the test's output and as status 500 in the record.
                    traceback.print_exc()
                    response = Response(b"<html><body>Error 500</body></html>", 500)
            entry["status"] = response.status
            state.record(**entry)
            try:
                self._send(response)
            except (BrokenPipeError, ConnectionResetError):
                pass

        do_POST = do_GET

    return Handler


class HttpServer:
    def __init__(self, state, registry, port):
        handler = make_handler(state, registry)
        self._server = listen(port, lambda p: http.server.ThreadingHTTPServer(("127.0.0.1", p), handler))
        self._server.daemon_threads = True
        self.port = self._server.server_address[1]
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    def start(self):
        self._thread.start()

    def stop(self):
        self._server.shutdown()
