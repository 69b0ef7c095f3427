"""Pages of the event-information, screenshot and recordings-list servers.

/getVideoInfo (data key "video_info"), /body?mode=controlScreenShot and /cgi-bin/osdshot (key
"screenshot": they leave tmp/screenshot.bmp and tmp/osdshot.png in the FTP root), /xml/services with
mode=3 and /cgi-bin/ls (key "movielist", recordings from "recordings"). Each key has a "mode" that
lets a test make the page fail: "404", "401", "empty", "garbage", ...

/__data?set=<JSON object> (no login) merges top-level keys into the data set while the receiver
runs, so one receiver serves a test's variations.

"/body" and "/xml/services" are shared with other page modules: this module answers only its own
modes and passes every other request on to the handler another module registered for the path.
"""

import json
import struct
import zlib
from xml.sax.saxutils import escape

from receiverlib.registry import NotFound, Response


def _settings(state, key, defaults):
    with state.lock:
        values = dict(defaults)
        values.update(state.data.get(key) or {})
    return values


def _failure(mode):
    """The answer of a failing page mode, or None for a good one."""
    if mode == "404":
        raise NotFound()
    if mode == "404lower":
        return Response("<html><body><h1>error 404: not found</h1></body></html>")
    if mode == "401":
        return Response("<html><body><h1>Error 401: Unauthorized</h1></body></html>")
    if mode == "both":
        return Response("<html><body>Error 401 or Error 404?</body></html>")
    if mode == "empty":
        return Response(b"")
    if mode == "garbage":
        return Response(b"\x00\x01 <<<not a page at all \xff\xfe", content_type="application/octet-stream")
    return None


# --- event information ----------------------------------------------------------------------------

VIDEO_INFO_DEFAULTS = {"mode": "page", "events": {}}


def video_info(request, state):
    settings = _settings(state, "video_info", VIDEO_INFO_DEFAULTS)
    failure = _failure(settings["mode"])
    if failure is not None:
        return failure
    event = settings["events"].get(request.arg("eit"), {})
    parts = ['<?xml version="1.0" encoding="UTF-8"?>\n<VideoInfo>\n<event>\n']
    for name in ("short_description", "long_description", "movie_length", "ac3", "format"):
        parts.append("<%s>%s</%s>\n" % (name, escape(str(event.get(name, ""))), name))
    parts.append("</event>\n</VideoInfo>\n")
    return Response("".join(parts), content_type="text/xml; charset=utf-8")


# --- screenshots -----------------------------------------------------------------------------------

SCREENSHOT_DEFAULTS = {"mode": "page", "format": "720x576 (4:3)", "image_tag": True, "write_files": True,
                       "bmp_bytes": 0}


def _bmp(width, height, shade):
    """A 24-bit Windows bitmap whose colour changes with `shade`."""
    row = bytes([shade % 256, (shade * 7) % 256, 200]) * width
    row += b"\x00" * ((4 - len(row) % 4) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def _png(width, height, shade):
    """An RGBA PNG: transparent, with an opaque bar in a colour that changes with `shade`."""
    raw = b""
    for y in range(height):
        raw += b"\x00"
        for x in range(width):
            if height // 4 <= y < height // 2:
                raw += bytes([255, shade % 256, 0, 255])
            else:
                raw += b"\x00\x00\x00\x00"

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def _next_shot(state):
    with state.lock:
        state.extra["screenshots"] = state.extra.get("screenshots", 0) + 1
        return state.extra["screenshots"]


def control_screenshot(request, state):
    settings = _settings(state, "screenshot", SCREENSHOT_DEFAULTS)
    failure = _failure(settings["mode"])
    if failure is not None:
        return failure
    if settings["write_files"]:
        picture = _bmp(64, 36, _next_shot(state) * 40)
        # "bmp_bytes" pads the file to that size (a transfer of many blocks).
        picture += b"\x00" * max(0, int(settings["bmp_bytes"]) - len(picture))
        state.ftp_path("/tmp/screenshot.bmp").write_bytes(picture)
    image = '\t<img width="720" height="576" src="/root/tmp/screenshot.bmp" border=1>\n' if settings["image_tag"] else ""
    page = ("<html>\n<head>\n\t<title>Screenshot</title>\n</head>\n<body>\n%s"
            "\t<br>Original format: %s\n</body>\n</html>\n" % (image, settings["format"]))
    return Response(page)


def osdshot(request, state):
    settings = _settings(state, "screenshot", SCREENSHOT_DEFAULTS)
    if settings["write_files"]:
        state.ftp_path("/tmp/osdshot.png").write_bytes(_png(40, 24, _next_shot(state) * 40))
    return Response("<html><body>OSD screenshot done</body></html>")


# --- recordings ------------------------------------------------------------------------------------

MOVIELIST_DEFAULTS = {"services": "page", "listing": "page"}


def movie_services(request, state):
    settings = _settings(state, "movielist", MOVIELIST_DEFAULTS)
    failure = _failure(settings["services"])
    if failure is not None:
        return failure
    with state.lock:
        recordings = list(state.data.get("recordings", []))
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<movies>"]
    for recording in recordings:
        reference = recording.get("reference", "1:0:1:0:0:0:0:0:0:0:") + recording["file"]
        lines.append("<service><reference>%s</reference><name>%s</name></service>"
                     % (escape(reference), escape(recording["name"])))
    lines.append("</movies>")
    return Response("\n".join(lines) + "\n", content_type="text/xml; charset=utf-8")


def listing(request, state):
    settings = _settings(state, "movielist", MOVIELIST_DEFAULTS)
    failure = _failure(settings["listing"])
    if failure is not None:
        return failure
    from urllib.parse import unquote
    folder = unquote(request.raw_query) or "/"
    try:
        local = state.ftp_path(folder)
    except ValueError:
        raise NotFound()
    if not local.is_dir():
        raise NotFound()
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<directory path="%s">' % escape(folder)]
    for entry in sorted(local.iterdir()):
        kind = "directory" if entry.is_dir() else "file"
        size = entry.stat().st_size if entry.is_file() else 0
        lines.append('<entry type="%s" name="%s" size="%d"/>' % (kind, escape(entry.name, {'"': "&quot;"}), size))
    lines.append("</directory>")
    return Response("\n".join(lines) + "\n", content_type="text/xml; charset=utf-8")


# --- the test's control ----------------------------------------------------------------------------

def set_data(request, state):
    values = json.loads(request.arg("set", "{}"))
    with state.lock:
        state.data.update(values)
    return Response("OK")


def _claim(registry, path, mine, handler):
    """Answers `path` with `handler` when mine(request) holds, else with the handler that another
    module registered for the path (or "Error 404"). Run after every module has registered."""
    found = registry.find(path)
    other = found[0] if found else None

    def dispatch(request, state):
        if mine(request):
            return handler(request, state)
        if other is None:
            raise NotFound()
        return other(request, state)

    registry.page(path, dispatch)


def register(registry):
    registry.page("/getVideoInfo", video_info)
    registry.page("/cgi-bin/osdshot", osdshot)
    registry.page("/cgi-bin/ls", listing)
    registry.page("/__data", set_data, auth=False)

    def claim_shared_pages(state):
        _claim(registry, "/body", lambda r: r.arg("mode") == "controlScreenShot", control_screenshot)
        _claim(registry, "/xml/services", lambda r: r.arg("mode") == "3", movie_services)
        return None

    registry.service(claim_shared_pages)
