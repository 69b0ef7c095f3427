"""What the receiver's pages share: its clock, escaping, service labels and the data set's lists.

The data set (data/default.json) holds everything the pages answer from; the page modules read it
through these helpers, so a new page finds the services, events and settings in one place:

  clock        the box's time (unix seconds; absent: the real time); pages print it as UTC
  zap          lists by mode ("0" TV, "1" radio) and submode ("4" bouquets, "2" satellites,
               "3" providers): folders {name, reference, channels: [{name, reference}]}
  epg          events {channel, eventid, start, duration, title, description, genre, genrecategory}
  timers       {reference, channel, description, start, duration, type}
  recordings   see receiverlib/recordings.py
  tvlist       the running service and test switches (see DEFAULTS)
  pages_on     optional pages that this receiver has (e.g. "/getEPGSearch"); others answer 404
"""

import json
import urllib.parse
import time

from .registry import NotFound, Response, error_page, unauthorized

DEFAULTS = {
    "running": None,
    "modes": {},
    "raw": {},
    "generated_channels": 0,
    "generated_bouquets": 0,
    "video_format": "720x576 16:9 25 fps",
    "used_crypt_systems": "None",
    "recording": 0,
    "standby": 0,
    "audio_channels": [
        {"pid": "0x0066", "selected": 1, "name": "Deutsch"},
        {"pid": "0x0067", "selected": 0, "name": "Deutsch (AC3)"},
    ],
    "audio_track": "STEREO",
    "video_channels": [],
    "update_answer": "No Updates available",
}

ALL_TV_SERVICES = "1:15:fffffffe:12:ffffffff:0:0:0:0:0:"


def copy(value):
    return json.loads(json.dumps(value))


def now(state):
    with state.lock:
        clock = state.data.get("clock")
    return int(clock) if clock else int(time.time())


def settings(state):
    with state.lock:
        values = copy(DEFAULTS)
        values.update(copy(state.data.get("tvlist") or {}))
        return values


def http_escape(text):
    """ref2string: [A-Za-z0-9:] stay, every other byte becomes "%" and lower-case hex, unpadded."""
    out = []
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char.isascii() and (char.isalnum() or char == ":"):
            out.append(char)
        else:
            out.append("%%%x" % byte)
    return "".join(out)


def amp(text):
    """The firmware's XMLify as most pages use it: only "&" is escaped."""
    return str(text).replace("&", "&amp;")


def namespace(reference):
    fields = reference.split(":")
    try:
        return int(fields[6], 16) if len(fields) > 6 else 0
    except ValueError:
        return 0


def orbital_position(reference):
    """Tenths of a degree east (192 for 19.2E), or None for a reference without a satellite."""
    position = namespace(reference) >> 16
    return position or None


def sat_label(reference):
    position = orbital_position(reference)
    if position is None:
        return ""
    if position > 1800:
        return "(%d.%dW) " % ((3600 - position) // 10, (3600 - position) % 10)
    return "(%d.%dE) " % (position // 10, position % 10)


def is_directory(reference):
    fields = reference.split(":")
    try:
        return len(fields) > 1 and int(fields[1]) & 1 == 1
    except ValueError:
        return False


def clock_text(unix):
    return time.strftime("%H:%M", time.gmtime(unix))


def date_text(unix):
    return time.strftime("%d.%m.%Y", time.gmtime(unix))


def ctime_text(unix):
    """ctime(): "Sun Jan  6 20:31:07 2008" (C locale, day padded with a blank)."""
    t = time.gmtime(unix)
    return "%s %s %2d %s %d" % (("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun")[t.tm_wday],
                                ("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
                                 "Nov", "Dec")[t.tm_mon - 1], t.tm_mday, time.strftime("%H:%M:%S", t),
                                t.tm_year)


def zap_lists(state, mode, submode):
    """The folders of a zap list, each {name, reference, channels}."""
    values = settings(state)
    with state.lock:
        lists = copy(state.data.get("zap", {}).get(str(mode), {}).get(str(submode), []))
    if str(mode) == "0" and str(submode) == "4":
        count = int(values.get("generated_channels") or 0)
        if count > 0:
            channels = [{"name": "Channel %04d" % i, "reference": "1:0:1:%x:44d:1:c00000:0:0:0:" % (0x1000 + i)}
                        for i in range(count)]
            lists.insert(0, {"name": "Generated", "reference": "4097:7:0:99:0:0:0:0:0:0:", "channels": channels})
        for number in range(int(values.get("generated_bouquets") or 0)):
            lists.append({"name": "Bouquet %05d" % number, "reference": "4097:7:0:%x:0:0:0:0:0:0:" % (0x1000 + number),
                          "channels": [{"name": "Service %05d" % number,
                                        "reference": "1:0:1:%x:3f0:1:c00000:0:0:0:" % (0x2000 + number)}]})
    return lists


def all_channels(state):
    """reference -> name of every service in any list."""
    seen = {}
    with state.lock:
        zap = copy(state.data.get("zap", {}))
    for mode in zap.values():
        for lists in mode.values():
            for folder in lists:
                for channel in folder["channels"]:
                    seen.setdefault(channel["reference"], channel["name"])
    return seen


def provider_of(state, reference):
    for mode in ("0", "1"):
        for folder in zap_lists(state, mode, 3):
            if any(c["reference"] == reference for c in folder["channels"]):
                return folder["name"]
    return ""


def running(state):
    current = settings(state)["running"]
    if current:
        return current
    for folder in zap_lists(state, 0, 4):
        if folder["channels"]:
            return folder["channels"][0]["reference"]
    return ""


def events_of(state, reference):
    with state.lock:
        events = [dict(e) for e in state.data.get("epg", []) if e.get("channel") == reference]
    return sorted(events, key=lambda e: e.get("start", 0))


def event_now(state, reference):
    moment = now(state)
    for event in events_of(state, reference):
        if event.get("start", 0) <= moment < event.get("start", 0) + event.get("duration", 0):
            return event
    return None


def failure(state, page, content_type=None):
    """A test's switch for a page (tvlist "modes"/"raw"): the answer to send instead, or None."""
    values = settings(state)
    return failure_mode(values["modes"].get(page, "page"), values["raw"].get(page), content_type)


def failure_mode(mode, raw=None, content_type=None):
    if mode == "404":
        raise NotFound()
    if mode == "401":
        return unauthorized()
    if mode == "404lower":
        return Response("<html><body><h1>error 404: not found</h1></body></html>")
    if mode == "both":
        return Response("<html><body>Error 401 or Error 404?</body></html>")
    if mode == "500":
        return error_page(500)
    if mode == "empty":
        return Response(b"", content_type=content_type)
    if mode == "garbage":
        return Response(b"\x00\x01 <<<not a page at all \xff\xfe")
    if isinstance(raw, dict) and "hex" in raw:
        return Response(bytes.fromhex(raw["hex"]), content_type=content_type)
    if raw is not None:
        return Response(raw, content_type=content_type)
    return None


def url_decode(text):
    """The second decoding that references and timer descriptions get on the receiver."""
    return urllib.parse.unquote(text, errors="replace")
