"""Pages of the TV-list server: the zap page, the XML status pages, the channel EPG, the services
list, channel switching, the EPG search (web page or plugin) and the update host.

Data: "zap" holds the lists by mode ("0" TV, "1" radio) and zapsubmode ("4" bouquets, "2" satellites,
"3" providers); "epg" the events (shared with the data set); "tvlist" the settings below. Every key
of "tvlist" can be changed while the receiver runs with /__data?set=... or given with --data:

  running             reference of the running service (default: first TV bouquet's first channel);
                      /cgi-bin/zapTo changes it
  modes               page -> "page" | "404" | "401" | "empty" | "garbage"; pages: zap, streaminfo,
                      boxstatus, currentservicedata, serviceepg, services, zapto, epgsearch,
                      startplugin (also "fail": an answer other than OK, "nofile": OK without a
                      result file), update
  raw                 page -> the exact body to answer ({"hex": "C28A"} for raw bytes)
  generated_channels  n > 0: TV bouquet list 0 gets a first bouquet of n generated channels
  video_format, used_crypt_systems, recording, standby, audio_channels, video_channels, current_event
  update_answer       the update host's answer (default "No Updates available")

/cgi-bin/startPlugin runs the real plugin through build/bin/quillhaven-host (from --plugin-host or
$QHS_BIN_DIR) over the FTP root; without the host a small stand-in answers getEPGSearch commands.
"""

import html
import json
import os
import pathlib
import subprocess
import tempfile
import urllib.parse
from xml.sax.saxutils import escape

from receiverlib.registry import NotFound, Response

DEFAULTS = {
    "running": None,
    "modes": {},
    "raw": {},
    "generated_channels": 0,
    "video_format": "16:9",
    "used_crypt_systems": "None",
    "recording": 0,
    "standby": 0,
    "audio_channels": [
        {"pid": "0x0066", "selected": 1, "name": "Deutsch"},
        {"pid": "0x0067", "selected": 0, "name": "Dolby Digital AC3"},
    ],
    "video_channels": [],
    "current_event": {"time": "20:15", "description": "Tatort", "details": "Kriminalfilm"},
    "update_answer": "No Updates available",
}

XML_DECLARATION_SPACED = '<?xml version="1.0" encoding="UTF-8" ?>'
XML_DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>'
# The firmware's list of all TV services, where the plugin's EPG search looks.
ALL_TV_SERVICES = "1:15:fffffffe:12:ffffffff:0:0:0:0:0:"


def _settings(state):
    with state.lock:
        values = json.loads(json.dumps(DEFAULTS))
        values.update(state.data.get("tvlist") or {})
        return values


def _zap_lists(state, mode, submode):
    settings = _settings(state)
    with state.lock:
        lists = json.loads(json.dumps(state.data.get("zap", {}).get(str(mode), {}).get(str(submode), [])))
    count = int(settings.get("generated_channels") or 0)
    if count > 0 and str(mode) == "0" and str(submode) == "4":
        channels = [{"name": "Channel %04d - 20:%02d (Event %d) News" % (i, i % 60, i),
                     "reference": "1:0:1:%x:44d:1:c00000:0:0:0:" % (0x1000 + i)} for i in range(count)]
        lists.insert(0, {"name": "Generated", "reference": "4097:7:0:99:0:0:0:0:0:0:", "channels": channels})
    return lists


def _all_channels(state):
    seen = {}
    with state.lock:
        zap = json.loads(json.dumps(state.data.get("zap", {})))
    for mode in zap.values():
        for lists in mode.values():
            for bouquet in lists:
                for channel in bouquet["channels"]:
                    seen.setdefault(channel["reference"], channel["name"])
    return seen


def _running(state):
    running = _settings(state)["running"]
    if running:
        return running
    lists = _zap_lists(state, 0, 4)
    for bouquet in lists:
        if bouquet["channels"]:
            return bouquet["channels"][0]["reference"]
    return ""


def _answer(state, page, build):
    """The page's failure mode or raw body, else what build() makes."""
    settings = _settings(state)
    mode = settings["modes"].get(page, "page")
    if mode == "404":
        raise NotFound()
    if mode == "401":
        return Response("<html><body><h1>Error 401: Unauthorized</h1></body></html>")
    if mode == "empty":
        return Response(b"")
    if mode == "garbage":
        return Response(b"\x00\x01<<<this is no page \xff\xfe", content_type="application/octet-stream")
    raw = settings["raw"].get(page)
    if isinstance(raw, dict) and "hex" in raw:
        return Response(bytes.fromhex(raw["hex"]))
    if raw is not None:
        return Response(raw, content_type="text/xml; charset=utf-8")
    return build()


# --- zap page -------------------------------------------------------------------------------------

def _js_list(values):
    return ", ".join('"%s"' % value for value in values)


def zap_page(request, state):
    if request.arg("mode") != "zap":
        raise NotFound()

    def build():
        mode = request.arg("zapmode", "0")
        submode = request.arg("zapsubmode", "4")
        lists = _zap_lists(state, mode, submode)
        running = _running(state)
        current = 0
        lines = ["<html>", "<head>", "<title>Enigma Web Interface</title>",
                 '<script type="text/javascript">',
                 "var bouquets = new Array(%s);" % _js_list(b["name"] for b in lists),
                 "var bouquetRefs = new Array(%s);" % _js_list(b["reference"] for b in lists),
                 "var channels = new Array(%d);" % len(lists),
                 "var channelRefs = new Array(%d);" % len(lists)]
        for number, bouquet in enumerate(lists):
            lines.append("channels[%d] = new Array(%s);" % (number, _js_list(c["name"] for c in bouquet["channels"])))
            lines.append("channelRefs[%d] = new Array(%s);"
                         % (number, _js_list(c["reference"] for c in bouquet["channels"])))
            for index, channel in enumerate(bouquet["channels"]):
                if channel["reference"] == running and current == 0:
                    current = index
        lines += ["var currentChannel = %d;" % current, "</script>", "</head>",
                  '<body onLoad="init()"></body>', "</html>"]
        return Response("\n".join(lines) + "\n")

    return _answer(state, "zap", build)


# --- XML status pages -----------------------------------------------------------------------------

def streaminfo(request, state):
    def build():
        settings = _settings(state)
        running = _running(state)
        name = _all_channels(state).get(running, "")
        body = "\n".join([
            XML_DECLARATION_SPACED,
            '<?xml-stylesheet type="text/xsl" href="/xml/streaminfo.xsl"?>',
            "<streaminfo>",
            "<frontend>#0</frontend>",
            "<service><name>%s</name><reference>%s</reference></service>" % (escape(name), escape(running)),
            "<provider>ARD</provider>",
            "<vpid>0x0065</vpid>",
            "<apid>0x0066</apid>",
            "<video_format>%s</video_format>" % escape(settings["video_format"]),
            "<used_crypt_systems>%s</used_crypt_systems>" % escape(settings["used_crypt_systems"]),
            "</streaminfo>", ""])
        return Response(body, content_type="text/xml; charset=utf-8")

    return _answer(state, "streaminfo", build)


def boxstatus(request, state):
    def build():
        settings = _settings(state)
        body = "\n".join([
            XML_DECLARATION_SPACED,
            "<boxstatus>",
            "<current_time>Sun Dec 13 20:15:00 2026</current_time>",
            "<standby>%s</standby>" % escape(str(settings["standby"])),
            "<recording>%s</recording>" % escape(str(settings["recording"])),
            "<mode>0</mode>",
            "<ip>127.0.0.1</ip>",
            "</boxstatus>", ""])
        return Response(body, content_type="text/xml; charset=utf-8")

    return _answer(state, "boxstatus", build)


def currentservicedata(request, state):
    def build():
        settings = _settings(state)
        running = _running(state)
        name = _all_channels(state).get(running, "")
        lines = [XML_DECLARATION_SPACED, "<currentservicedata>",
                 "<service><name>%s</name><reference>%s</reference></service>" % (escape(name), escape(running)),
                 "<audio_channels>"]
        for channel in settings["audio_channels"]:
            lines.append("<channel><pid>%s</pid><selected>%s</selected><name>%s</name></channel>"
                         % (escape(str(channel["pid"])), channel.get("selected", 0), escape(channel["name"])))
        lines += ["</audio_channels>", "<audio_track>Deutsch</audio_track>", "<video_channels>"]
        for service in settings["video_channels"]:
            lines.append("<service><reference>%s</reference><name>%s</name><selected>%s</selected></service>"
                         % (escape(service["reference"]), escape(service["name"]), service.get("selected", 0)))
        lines.append("</video_channels>")
        event = settings["current_event"]
        if event:
            lines.append("<current_event><date>13.12.2026</date><time>%s</time><start>1765653300</start>"
                         "<duration>5400</duration><description>%s</description><details>%s</details>"
                         "</current_event>" % (escape(event.get("time", "")), escape(event.get("description", "")),
                                               escape(event.get("details", ""))))
        lines += ["</currentservicedata>", ""]
        return Response("\n".join(lines), content_type="text/xml; charset=utf-8")

    return _answer(state, "currentservicedata", build)


def _events_of(state, reference):
    with state.lock:
        return [dict(e) for e in state.data.get("epg", []) if e.get("channel") == reference]


def serviceepg(request, state):
    def build():
        reference = request.arg("ref")
        entries = request.arg("entries")
        events = _events_of(state, reference)
        if entries.strip():
            events = events[:max(0, int(entries))]
        name = _all_channels(state).get(reference, "")
        lines = [XML_DECLARATION, '<?xml-stylesheet type="text/xsl" href="/xml/serviceepg.xsl"?>',
                 "<service_epg>",
                 "<service><reference>%s</reference><name>%s</name></service>" % (escape(reference), escape(name))]
        for event in events:
            lines.append('<event id="%d"><date>13.12.2026</date><time>20:00</time><duration>%d</duration>'
                         "<description>%s</description><genre>%s</genre><genrecategory>00</genrecategory>"
                         "<start>%d</start><details>%s</details></event>"
                         % (event.get("eventid", 0), event.get("duration", 0), escape(event.get("title", "")),
                            escape(event.get("genre", "")), event.get("start", 0),
                            escape(event.get("description", ""))))
        lines += ["</service_epg>", ""]
        return Response("\n".join(lines), content_type="text/xml; charset=utf-8")

    return _answer(state, "serviceepg", build)


def services(request, state):
    def build():
        mode = request.arg("mode", "0")
        submode = request.arg("submode", "4")
        lines = [XML_DECLARATION, "<bouquets>"]
        for bouquet in _zap_lists(state, mode, submode):
            lines.append("<bouquet><reference>%s</reference><name>%s</name>"
                         % (escape(bouquet["reference"]), escape(bouquet["name"])))
            for channel in bouquet["channels"]:
                lines.append("<service><reference>%s</reference><name>%s</name></service>"
                             % (escape(channel["reference"]), escape(channel["name"])))
            lines.append("</bouquet>")
        lines += ["</bouquets>", ""]
        return Response("\n".join(lines), content_type="text/xml; charset=utf-8")

    return _answer(state, "services", build)


def zap_to(request, state):
    def build():
        reference = request.arg("path")
        with state.lock:
            settings = dict(state.data.get("tvlist") or {})
            settings["running"] = reference
            state.data["tvlist"] = settings
        return Response("<html><head><title>zapTo</title></head><body>OK</body></html>")

    return _answer(state, "zapto", build)


# --- EPG search and the plugin --------------------------------------------------------------------

def _search_document(state, text):
    wanted = text.upper()
    names = _all_channels(state)
    by_service = {}
    with state.lock:
        events = [dict(e) for e in state.data.get("epg", [])]
    for event in events:
        if wanted and wanted in event.get("title", "").upper():
            by_service.setdefault(event["channel"], []).append(event)
    parts = [XML_DECLARATION + "\n<EPGSearch>\n"]
    for reference, found in by_service.items():
        parts.append("<service>\n<reference>%s</reference>\n<name>%s</name>\n"
                     % (escape(reference), escape(names.get(reference, ""))))
        for event in found:
            parts.append("<event>\n<text>%s</text>\n<longtext>%s</longtext>\n<event_start>%d</event_start>\n"
                         "<event_duration>%d</event_duration>\n</event>\n"
                         % (escape(event.get("title", "")), escape(event.get("description", "")),
                            event.get("start", 0), event.get("duration", 0)))
        parts.append("</service>\n")
    parts.append("</EPGSearch>")
    return "".join(parts)


def epg_search(request, state):
    return _answer(state, "epgsearch", lambda: Response(_search_document(state, request.arg("text")),
                                                        content_type="text/xml; charset=utf-8"))


def _plugin_host(state):
    configured = getattr(state.args, "plugin_host", None)
    if configured:
        return pathlib.Path(configured)
    bin_dir = os.environ.get("QHS_BIN_DIR")
    return pathlib.Path(bin_dir) / "quillhaven-host" if bin_dir else None


def _escape_field(value):
    return str(value).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def _plugin_data_set(state):
    """The receiver's services and EPG in the plugin host's data set form."""
    lines = ["model\tDM7000", "running\t%s" % _running(state)]
    for reference, name in _all_channels(state).items():
        lines.append("service\t%s\t%s" % (reference, _escape_field(name)))
        if reference.split(":")[2:3] == ["1"]:
            lines.append("entry\t%s\t%s" % (ALL_TV_SERVICES, reference))
    with state.lock:
        events = [dict(e) for e in state.data.get("epg", [])]
    for event in events:
        lines.append("\t".join(["event", event["channel"], "id=%d" % event.get("eventid", 0),
                                "start=%d" % event.get("start", 0), "duration=%d" % event.get("duration", 0),
                                "name=" + _escape_field(event.get("title", "")),
                                "text=" + _escape_field(event.get("description", "")),
                                "extended=" + _escape_field(event.get("description", ""))]))
    return "\n".join(lines) + "\n"


def _stand_in_plugin(state):
    """What the plugin does for an EPG search, for builds without the plugin host."""
    command_file = state.ftp_path("/tmp/quillhavenConfig")
    if not command_file.exists():
        return
    line = command_file.read_bytes().split(b"\n")[0].decode("utf-8", "replace")
    command_file.unlink()
    options = line.partition("?")[2]
    text = ""
    for pair in options.split("&"):
        name, _, value = pair.partition("=")
        if name == "text":
            text = urllib.parse.unquote(value)
    if "getEPGSearch" in line:
        state.ftp_path("/tmp/quillhaven").write_text(_search_document(state, text), encoding="utf-8")


def start_plugin(request, state):
    def build():
        mode = _settings(state)["modes"].get("startplugin", "run")
        if mode == "fail":
            return Response("<html><body>Plugin QuillhavenSuiteEPGSearch.cfg could not be started</body></html>")
        if request.arg("name") != "QuillhavenSuiteEPGSearch.cfg":
            return Response("<html><body>unknown plugin</body></html>")
        if mode == "nofile":
            state.ftp_path("/tmp/quillhavenConfig").unlink(missing_ok=True)
            return Response("OK")
        host = _plugin_host(state)
        if host is None or not host.exists():
            _stand_in_plugin(state)
            return Response("OK")
        with tempfile.NamedTemporaryFile("w", suffix=".dataset", delete=False, encoding="utf-8") as data_set:
            data_set.write(_plugin_data_set(state))
        try:
            finished = subprocess.run([str(host), str(state.ftp_root), "--data", data_set.name],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=30)
        finally:
            os.unlink(data_set.name)
        if finished.returncode != 0:
            return Response("<html><body>Plugin error %d: %s</body></html>"
                            % (finished.returncode, html.escape(finished.stderr.decode("utf-8", "replace"))))
        return Response("OK")

    settings_mode = _settings(state)["modes"].get("startplugin", "run")
    if settings_mode in ("run", "fail", "nofile"):
        return build()
    return _answer(state, "startplugin", build)


# --- update host ----------------------------------------------------------------------------------

def update(request, state):
    return _answer(state, "update", lambda: Response(_settings(state)["update_answer"]))


def add_arguments(parser):
    parser.add_argument("--plugin-host", default=None, help="the plugin host program for /cgi-bin/startPlugin")


def register(registry):
    registry.page("/body", zap_page)
    registry.page("/xml/streaminfo", streaminfo)
    registry.page("/xml/boxstatus", boxstatus)
    registry.page("/xml/currentservicedata", currentservicedata)
    registry.page("/xml/serviceepg", serviceepg)
    registry.page("/xml/services", services)
    registry.page("/cgi-bin/zapTo", zap_to)
    registry.page("/getEPGSearch", epg_search)
    registry.page("/cgi-bin/startPlugin", start_plugin)
    registry.page("/QuillhavenSuite/UpdateQHS.php", update, auth=False)
