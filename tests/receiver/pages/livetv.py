"""Live TV: /video.m3u and the stream service it points to.

/video.m3u answers one line without a line end, "http://ADDRESS:PORT/0,PMT,VIDEO,AUDIO" (PIDs as
four hex digits), with the receiver's Content-Type and cache headers; ADDRESS is the receiver's own
network address (data "livetv" {"address": ...}, 127.0.0.1 unless a test names another, which is
never contacted). While the data's "no_video_answers" count is not used up, the video PID reads
"ffffffff", as for a service whose video has not started yet. A data "answer" text is sent instead
of the line (a receiver that answers something else); "stall_seconds" keeps the request waiting that
long before anything is sent (a receiver that takes the request and does not answer).

The stream service listens on a loopback port of its own (READY "stream_port"). Each connection gets
the receiver's streaming answer and then a generated MPEG-TS (PAT, PMT, silent MPEG audio and an
MPEG-1 video test picture on the video PID) at its real pace, until the client leaves or
--stream-seconds have passed (0: until the client leaves, as the demo streams). Recorded (proto "stream"):
"path" of each request; (proto "livetv") "event" "m3u stalled" when a playlist request starts its stall.
"""

import socket
import socketserver
import threading
import time

from receiverlib import mpegts, ports
from receiverlib.registry import Response

DEFAULTS = {"address": "127.0.0.1", "pmt": 0x64, "video": 0x65, "audio": 0x66, "no_video_answers": 0,
            "answer": None, "stall_seconds": 0}
STREAM_HEADER = (b"HTTP/1.0 200 OK\r\nConnection: close\r\nContent-Type: video/mpeg\r\nServer: dreambox\r\n\r\n")
CHUNK_SECONDS = 0.1
HEAD_START_SECONDS = 1.0


def _settings(state):
    with state.lock:
        values = dict(DEFAULTS)
        values.update(state.data.get("livetv") or {})
        return values


def video_m3u(request, state):
    values = _settings(state)
    if values["stall_seconds"]:
        # Recorded now: the request's own entry follows its answer.
        state.record(proto="livetv", event="m3u stalled")
        time.sleep(float(values["stall_seconds"]))
    with state.lock:
        live = state.extra.setdefault("livetv", {})
        live["m3u_answers"] = live.get("m3u_answers", 0) + 1
        without_video = live["m3u_answers"] <= int(values["no_video_answers"])
        port = live.get("port", 0)
    video = "ffffffff" if without_video else "%04x" % values["video"]
    body = "http://%s:%d/0,%04x,%s,%04x" % (values["address"], port, values["pmt"], video, values["audio"])
    if values["answer"] is not None:
        body = values["answer"]
    return Response(body, content_type="video/mpegfile",
                    headers={"Cache-Control": "no-cache,no-store,must-revalidate,max-age=1"})


class StreamSession(socketserver.BaseRequestHandler):
    def handle(self):
        state = self.server.receiver_state
        self.request.settimeout(5)
        head = b""
        try:
            while b"\r\n\r\n" not in head and b"\n\n" not in head and len(head) < 8192:
                data = self.request.recv(1024)
                if not data:
                    return
                head += data
        except OSError:
            return
        target = head.split(b"\r\n", 1)[0].decode("latin-1").split(" ")
        state.record(proto="stream", path=target[1] if len(target) > 1 else "")

        values = _settings(state)
        stream = mpegts.SilentStream(pmt_pid=values["pmt"], audio_pid=values["audio"], video_pid=values["video"])
        limit = float(getattr(state.args, "stream_seconds", 60))
        started = time.monotonic()
        sent_seconds = 0.0
        try:
            self.request.sendall(STREAM_HEADER)
            while limit <= 0 or time.monotonic() - started < limit:
                # Ahead of the clock by a head start, then at the pace of the audio.
                ahead = sent_seconds - (time.monotonic() - started)
                if ahead > HEAD_START_SECONDS:
                    time.sleep(CHUNK_SECONDS)
                    continue
                frames = max(1, round(CHUNK_SECONDS * mpegts.FRAMES_PER_SECOND))
                self.request.sendall(stream.packets(frames))
                sent_seconds += frames / mpegts.FRAMES_PER_SECOND
        except OSError:
            pass  # the client left


class StreamServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def start_stream(state):
    def make(port):
        server = StreamServer(("127.0.0.1", port), StreamSession)
        server.receiver_state = state
        return server

    server = ports.listen(0, make)
    port = server.server_address[1]
    with state.lock:
        state.extra.setdefault("livetv", {})["port"] = port
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return {"stream_port": port}


def add_arguments(parser):
    parser.add_argument("--stream-seconds", type=float, default=60,
                        help="how long one live-stream connection is served at most (0: no limit)")


def register(registry):
    registry.page("/video.m3u", video_m3u)
    registry.service(start_stream)
