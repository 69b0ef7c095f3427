"""The receiver's timer list: /xml/timers and the timer commands, with the firmware's rules.

A test may replace a page's answer through data["timers_raw"] (path -> body, or 401 for the
receiver's refused-login answer); tvlist "modes"/"raw" for "timers" switch /xml/timers as the other
XML pages. Timers live in state.data["timers"], each a dict with "reference", "channel", "description",
"start" (UTC seconds), "duration" and "type" (the firmware's type bits).
"""

import time
import urllib.parse

from receiverlib import firmware
from receiverlib.registry import Response, unauthorized

# Type bits of a timer entry.
SWITCH, RECORD, DVR, NGRAB = 2, 4, 8, 131072
WAITING, RUNNING, FINISHED, ERROR = 32, 64, 256, 512
REPEATING = 262144
STANDBY, SHUTDOWN = 134217728, 67108864
# Weekday bits, Sunday first, with the day words of the list and the request parameters.
DAY_BITS = [524288 << i for i in range(7)]
DAY_WORDS = ["Su", "Mo", "Tue", "Wed", "Thu", "Fr", "Sa"]
DAY_PARAMS = ["su", "mo", "tu", "we", "th", "fr", "sa"]

CREATED = "Timer event was created successfully."
OVERLAP = "Timer event could not be added because time of the event overlaps with an already existing event."
DELETED_PAGE = ("<html><head><title>Delete timer</title></head><body>"
                "Timer event deleted successfully.</body></html>")
QUESTION_PAGE = ("<html><head><title>Timer</title></head><body>This timer event is currently active."
                 "<br>Do you really want to continue?<br><a href=\"%s\">Yes</a></body></html>")
CHANGED_SCRIPT = "<script language=\"javascript\">window.close();</script>"


def _raw_params(request):
    """name -> value bytes, decoded once (+ as blank), the last value of a name winning."""
    params = {}
    for pair in request.raw_query.split("&"):
        if not pair:
            continue
        name, _, value = pair.partition("=")
        params[urllib.parse.unquote_plus(name)] = urllib.parse.unquote_to_bytes(value.replace("+", " "))
    return params


def _text(params, name, decodings=0):
    value = params.get(name, b"")
    for _ in range(decodings):
        value = urllib.parse.unquote_to_bytes(value.decode("latin-1"))
    return value.decode("utf-8", errors="replace")


def _number(params, name, default=0):
    try:
        return int(_text(params, name).strip())
    except ValueError:
        return default


def _xml(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def _html_chars(text):
    return text.replace("'", "&#39;").replace("\"", "&quot;")


def _local_seconds(day, month, year, hour, minute):
    return int(time.mktime((year, month, day, hour, minute, 0, 0, 0, -1)))


def _on_1970(seconds):
    """The same local time of day on 1 January 1970."""
    t = time.localtime(seconds)
    return _local_seconds(1, 1, 1970, t.tm_hour, t.tm_min) + t.tm_sec


def _weekday_bit(seconds):
    # tm_wday: Monday 0 .. Sunday 6; the bits start with Sunday.
    return DAY_BITS[(time.localtime(seconds).tm_wday + 1) % 7]


def _day_bits(params):
    bits = 0
    for bit, name in zip(DAY_BITS, DAY_PARAMS):
        if _text(params, name) == "on":
            bits |= bit
    return bits


def _action_bits(action):
    if action == "zap":
        return SWITCH
    if action == "ngrab":
        return RECORD | NGRAB
    return RECORD | DVR


def _minutes_of_week(timer):
    """The (start, end) minute ranges of a timer within a week, for repeating comparisons."""
    start = time.localtime(timer["start"])
    minute = start.tm_hour * 60 + start.tm_min
    length = max(1, (timer["duration"] + 59) // 60)
    if timer["type"] & REPEATING:
        days = [i for i, bit in enumerate(DAY_BITS) if timer["type"] & bit]
    else:
        days = [(start.tm_wday + 1) % 7]
    return [(d * 1440 + minute, d * 1440 + minute + length) for d in days]


def _overlaps(a, b):
    if a["type"] & REPEATING or b["type"] & REPEATING:
        week = 7 * 1440
        for s1, e1 in _minutes_of_week(a):
            for s2, e2 in _minutes_of_week(b):
                for shift in (-week, 0, week):
                    if s1 < e2 + shift and s2 + shift < e1:
                        return True
        return False
    return a["start"] < b["start"] + b["duration"] and b["start"] < a["start"] + a["duration"]


def _service_name(state, reference):
    for bouquet in state.data.get("bouquets", []):
        for channel in bouquet.get("channels", []):
            if channel.get("reference") == reference:
                return channel.get("name", "")
    return ""


def _times(params, repeating):
    """(start, duration) from start and duration, or from the local date fields."""
    if "start" in params or "duration" in params:
        start, duration = _number(params, "start"), _number(params, "duration")
        if repeating:
            start = _on_1970(start)
        return start, duration
    day, month, year = _number(params, "sday", 1), _number(params, "smonth", 1), _number(params, "syear", 1970)
    eday, emonth, eyear = _number(params, "eday", 1), _number(params, "emonth", 1), _number(params, "eyear", 1970)
    if repeating:
        day, month, year = eday, emonth, eyear = 1, 1, 1970
    start = _local_seconds(day, month, year, _number(params, "shour"), _number(params, "smin"))
    end = _local_seconds(eday, emonth, eyear, _number(params, "ehour"), _number(params, "emin"))
    if repeating and end < start:
        end += 86400
    return start, end - start


def _timer_fields(params):
    repeating = _text(params, "timer") == "repeating" or _text(params, "type") == "repeating"
    start, duration = _times(params, repeating)
    type_bits = _number(params, "after_event") | WAITING | _action_bits(_text(params, "action"))
    if repeating:
        type_bits |= REPEATING | _day_bits(params)
    return start, duration, type_bits


def add_timer(request, state):
    params = _raw_params(request)
    reference = _text(params, "ref", 1)
    start, duration, type_bits = _timer_fields(params)
    description = _text(params, "descr", 1).replace("~", "&")
    with state.lock:
        channel = _text(params, "channel") if "channel" in params else _service_name(state, reference)
        if channel.startswith("(19.2E) "):
            channel = channel[len("(19.2E) "):]
        new = {"reference": reference, "channel": channel, "description": description,
               "start": start, "duration": duration, "type": type_bits}
        timers = state.data.setdefault("timers", [])
        for timer in timers:
            if not timer["type"] & (FINISHED | ERROR) and _overlaps(timer, new):
                return Response(OVERLAP)
        timers.append(new)
    return Response(CREATED)


def _find(state, reference, start, type_bits=None):
    for timer in state.data.get("timers", []):
        if timer["reference"] == reference and timer["start"] == start:
            if type_bits is None or timer["type"] == type_bits or (
                    timer["type"] & REPEATING and (timer["type"] & sum(DAY_BITS)) == (type_bits & sum(DAY_BITS))):
                return timer
    return None


def _question(request):
    query = request.raw_query.replace("force=no", "force=yes")
    if "force=yes" not in query:
        query += "&force=yes"
    return Response(QUESTION_PAGE % (request.path + "?" + query))


def change_timer(request, state):
    params = _raw_params(request)
    reference = _text(params, "ref", 1)
    with state.lock:
        timer = _find(state, reference, _number(params, "old_stime"), _number(params, "old_type"))
        if timer is not None and timer["type"] & RUNNING and _text(params, "force") != "yes":
            if _text(params, "user"):
                return Response("Timer event is already active!")
            return _question(request)
        if timer is not None:
            start, duration, type_bits = _timer_fields(params)
            description = _text(params, "descr", 1).replace("&#39;", "'").replace("&quot;", "\"")
            if "channel" in params:
                timer["channel"] = _text(params, "channel", 1).replace("&#39;", "'").replace("&quot;", "\"")
            if timer["type"] & RUNNING:
                type_bits = (type_bits & ~WAITING) | RUNNING
            timer.update(start=start, duration=duration, description=description, type=type_bits)
    if _text(params, "user"):
        return Response("Timer event changed successfully.")
    return Response(CHANGED_SCRIPT)


def delete_timer(request, state):
    params = _raw_params(request)
    reference = _text(params, "ref", 1)
    with state.lock:
        timer = _find(state, reference, _number(params, "start"), _number(params, "type"))
        if timer is not None and timer["type"] & RUNNING and _text(params, "force") != "yes":
            return _question(request)
        if timer is not None:
            state.data["timers"].remove(timer)
    return Response(DELETED_PAGE)


def cleanup_timers(request, state):
    with state.lock:
        state.data["timers"] = [t for t in state.data.get("timers", [])
                                if t["type"] & REPEATING or not t["type"] & (FINISHED | ERROR)]
    return Response(b"", status=204)


def clear_timers(request, state):
    with state.lock:
        state.data["timers"] = []
    return Response(b"", status=204)


def _entry(timer, can_shutdown=True):
    bits = timer["type"]
    repeating = bool(bits & REPEATING)
    days = ""
    if repeating:
        days = "".join(word + ("" if word == "Sa" else " ")
                       for bit, word in zip(DAY_BITS, DAY_WORDS) if bits & bit)
    if bits & SWITCH:
        action = "ZAP"
    elif bits & NGRAB:
        action = "NGRAB"
    elif bits & DVR:
        action = "DVR"
    else:
        action = "&nbsp;"
    if bits & STANDBY:
        postaction = "Standby"
    elif can_shutdown:
        postaction = "Shutdown" if bits & SHUTDOWN else ""
    else:
        postaction = "None"
    status = "FINISHED" if bits & FINISHED else "ERROR" if bits & ERROR else "ACTIVE"
    local = time.localtime(timer["start"])
    date = "01.01.1970" if repeating else time.strftime("%d.%m.%Y", local)
    name = timer.get("channel") or "No channel available"
    description = timer.get("description") or "No description available"
    return ("<timer>\n\t<type>%s</type>\n\t<days>%s</days>\n\t<action>%s</action>\n\t<postaction>%s</postaction>\n"
            "\t<status>%s</status>\n\t<typedata>%d</typedata>\n\t<service>\n\t\t<reference>%s</reference>\n"
            "\t\t<name>%s</name>\n\t</service>\n\t<event>\n\t\t<date>%s</date>\n\t\t<time>%s</time>\n"
            "\t\t<start>%d</start>\n\t\t<duration>%d</duration>\n\t\t<description>%s</description>\n"
            "\t</event>\n</timer>\n"
            % ("REPEATING" if repeating else "SINGLE", days, action, postaction, status, bits,
               firmware.http_escape(timer["reference"]), _xml(name), date, time.strftime("%H:%M", local), timer["start"],
               timer["duration"], _xml(_html_chars(description))))


def timer_list(request, state):
    answer = firmware.failure(state, "timers")
    if answer is not None:
        return answer
    with state.lock:
        timers = sorted(state.data.get("timers", []), key=lambda t: t["start"])
        repeating = "".join(_entry(t) for t in timers if t["type"] & REPEATING)
        single = "".join(_entry(t) for t in timers if not t["type"] & REPEATING)
    body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\t<timers>\n\t" + repeating + "\n\t" + single + "\n</timers>\n\n"
    return Response(body)


def _raw_or(handler):
    """A test may set data["timers_raw"][path] to a body the page answers instead (401: login refused)."""
    def page(request, state):
        with state.lock:
            raw = (state.data.get("timers_raw") or {}).get(request.path)
        if raw == 401:
            return unauthorized()
        if raw is not None:
            return Response(raw)
        return handler(request, state)
    return page


def register(registry):
    registry.page("/xml/timers", _raw_or(timer_list))
    registry.page("/addTimerEvent", _raw_or(add_timer))
    registry.page("/changeTimerEvent", _raw_or(change_timer))
    registry.page("/deleteTimerEvent", _raw_or(delete_timer))
    registry.page("/cleanupTimerList", _raw_or(cleanup_timers))
    registry.page("/clearTimerList", _raw_or(clear_timers))
