"""The plugin road and the pages only some firmware images have.

/getEPGSearch, /getVideoInfo and /getImageInfo are unknown (404 before the login check) unless the
data set's "pages_on" list names them; so tests and the demo take the plugin road by default.
Their answers: getEPGSearch searches "epg" titles; getVideoInfo answers from data key "video_info"
{"mode", "events": {eit path: {short_description, ...}}}; getImageInfo from "image_info".

/cgi-bin/startPlugin answers like the firmware ("OK", "plugin 'NAME' not found", "E: no plugin name
given", "E: currently another plugin is running...", no Content-Type) and runs the real plugin through
build/bin/quillhaven-host (from --plugin-host or $QHS_BIN_DIR) over the FTP root; without the host a
small stand-in answers getEPGSearch commands. tvlist "modes" "startplugin": "fail" (another plugin
runs), "nofile" (OK without a result file). Data key "plugins": the plugin files the box has.
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import urllib.parse

from receiverlib import firmware
from receiverlib.registry import Response

XML = "text/xml; charset=utf-8"
DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>'


def _x(text):
    return str(text).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def search_document(state, text):
    wanted = text.upper()
    names = firmware.all_channels(state)
    by_service = {}
    with state.lock:
        events = [dict(e) for e in state.data.get("epg", [])]
    for event in events:
        if wanted and wanted in event.get("title", "").upper():
            by_service.setdefault(event["channel"], []).append(event)
    parts = [DECLARATION + "\n<EPGSearch>\n"]
    for reference, found in by_service.items():
        parts.append("<service>\n<reference>%s</reference>\n<name>%s</name>\n"
                     % (_x(reference), _x(names.get(reference, ""))))
        for event in found:
            parts.append("<event>\n<text>%s</text>\n<longtext>%s</longtext>\n<event_start>%d</event_start>\n"
                         "<event_duration>%d</event_duration>\n</event>\n"
                         % (_x(event.get("title", "")), _x(event.get("description", "")),
                            event.get("start", 0), event.get("duration", 0)))
        parts.append("</service>\n")
    parts.append("</EPGSearch>\n")
    return "".join(parts)


def epg_search(request, state):
    answer = firmware.failure(state, "epgsearch", XML)
    if answer is not None:
        return answer
    return Response(search_document(state, request.arg("text")), content_type=XML)


def video_info(request, state):
    with state.lock:
        values = dict(state.data.get("video_info") or {})
    answer = firmware.failure_mode(values.get("mode", "page"), content_type=XML)
    if answer is not None:
        return answer
    event = (values.get("events") or {}).get(request.arg("eit"), {})
    parts = [DECLARATION + "\n<VideoInfo>\n<event>\n"]
    for name in ("short_description", "long_description", "movie_length", "ac3", "format"):
        parts.append("<%s>%s</%s>\n" % (name, _x(event.get(name, "")), name))
    parts.append("</event>\n</VideoInfo>\n")
    return Response("".join(parts), content_type=XML)


def image_info(request, state):
    with state.lock:
        info = dict(state.data.get("image_info") or {})
    body = "".join("<%s>%s</%s>" % (k, _x(v), k) for k, v in info.items())
    return Response(DECLARATION + "\n<ImageInfo>%s</ImageInfo>\n" % body, content_type=XML)


# --- startPlugin ------------------------------------------------------------------------------------

def _plugin_host(state):
    configured = getattr(state.args, "plugin_host", None)
    if configured:
        return pathlib.Path(configured)
    bin_dir = os.environ.get("QHS_BIN_DIR")
    return pathlib.Path(bin_dir) / "quillhaven-host" if bin_dir else None


def _field(value):
    return str(value).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def plugin_data_set(state):
    """The receiver's services and EPG in the plugin host's data set form."""
    lines = ["model\tDM7000", "running\t%s" % firmware.running(state)]
    for reference, name in firmware.all_channels(state).items():
        lines.append("service\t%s\t%s" % (reference, _field(name)))
        if reference.split(":")[2:3] == ["1"]:
            lines.append("entry\t%s\t%s" % (firmware.ALL_TV_SERVICES, reference))
    with state.lock:
        events = [dict(e) for e in state.data.get("epg", [])]
    for event in events:
        lines.append("\t".join(["event", event["channel"], "id=%d" % event.get("eventid", 0),
                                "start=%d" % event.get("start", 0), "duration=%d" % event.get("duration", 0),
                                "name=" + _field(event.get("title", "")),
                                "text=" + _field(event.get("description", "")),
                                "extended=" + _field(event.get("description", ""))]))
    return "\n".join(lines) + "\n"


def _stand_in_plugin(state):
    """What the plugin does for an EPG search, for builds without the plugin host."""
    command_file = state.ftp_path("/tmp/quillhavenConfig")
    if not command_file.exists():
        return
    line = command_file.read_bytes().split(b"\n")[0].decode("utf-8", "replace")
    command_file.unlink()
    text = ""
    for pair in line.partition("?")[2].split("&"):
        name, _, value = pair.partition("=")
        if name == "text":
            text = urllib.parse.unquote(value)
    if "getEPGSearch" in line:
        state.ftp_path("/tmp/quillhaven").write_text(search_document(state, text), encoding="utf-8")


def start_plugin(request, state):
    mode = firmware.settings(state)["modes"].get("startplugin", "run")
    if mode not in ("run", "fail", "nofile"):
        answer = firmware.failure(state, "startplugin")
        if answer is not None:
            return answer
    name = request.arg("name")
    if not name:
        return Response("E: no plugin name given")
    with state.lock:
        known = list(state.data.get("plugins") or [])
    if name not in known:
        return Response("plugin '%s' not found" % name)
    if mode == "fail":
        return Response("E: currently another plugin is running...")
    if mode == "nofile":
        state.ftp_path("/tmp/quillhavenConfig").unlink(missing_ok=True)
        return Response("OK")
    host = _plugin_host(state)
    if host is None or not host.exists():
        _stand_in_plugin(state)
        return Response("OK")
    with tempfile.NamedTemporaryFile("w", suffix=".dataset", delete=False, encoding="utf-8") as data_set:
        data_set.write(plugin_data_set(state))
    try:
        finished = subprocess.run([str(host), str(state.ftp_root), "--data", data_set.name],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=30)
    finally:
        os.unlink(data_set.name)
    if finished.returncode != 0:
        # The box would have started the plugin; its failure shows only as a missing result.
        print("plugin host failed: %s" % finished.stderr.decode("utf-8", "replace"), file=sys.stderr)
    return Response("OK")


def add_arguments(parser):
    parser.add_argument("--plugin-host", default=None, help="the plugin host program for /cgi-bin/startPlugin")


def register(registry):
    registry.page("/getEPGSearch", epg_search, optional=True)
    registry.page("/getVideoInfo", video_info, optional=True)
    registry.page("/getImageInfo", image_info, optional=True)
    registry.page("/cgi-bin/startPlugin", start_plugin)
