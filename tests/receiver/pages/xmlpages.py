"""The XML pages: /xml/boxstatus, /xml/boxinfo, /xml/currentservicedata, /xml/streaminfo,
/xml/services (with the firmware's index quirk) and /xml/serviceepg, each with the receiver's
Content-Type (or none), layout and escaping (/xml/timers lives with the timer store in timers.py).

tvlist settings used here: running, standby, recording, video_format, used_crypt_systems,
audio_channels, audio_track, video_channels, current_event (overrides the running service's event),
dvb_controller (false: a box without a DVB service controller, whose /xml/streaminfo is "not available"),
generated_events (N: every known service has N more events after its own, for large EPG pages);
"modes"/"raw" per page name (boxstatus, streaminfo, currentservicedata, services, serviceepg, timers).
"""

from receiverlib import firmware, recordings
from receiverlib.registry import Response

XML = "text/xml; charset=utf-8"
HTML = "text/html; charset=utf-8"
DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>'
DECLARATION_SPACED = '<?xml version="1.0" encoding="UTF-8" ?>'


def boxstatus(request, state):
    answer = firmware.failure(state, "boxstatus", XML)
    if answer is not None:
        return answer
    values = firmware.settings(state)
    body = ("%s\n<boxstatus>\n\t<current_time>%s\n</current_time>\n\t<standby>%d</standby>\n"
            "\t<recording>%d</recording>\n\t<mode>0</mode>\n\t<ip>127.0.0.1</ip>\n</boxstatus>\n\n"
            % (DECLARATION, firmware.ctime_text(firmware.now(state)), int(values["standby"]),
               int(values["recording"])))
    return Response(body, content_type=XML)


BOXINFO_ORDER = ("image/version", "image/url", "image/comment", "image/catalog", "firmware", "fpfirmware",
                 "webinterface", "model", "manufacturer", "processor", "usbstick", "disk")


def boxinfo(request, state):
    answer = firmware.failure(state, "boxinfo", XML)
    if answer is not None:
        return answer
    with state.lock:
        info = dict(state.data.get("boxinfo") or {})
    # A missing key is the firmware's literal "&nbsp;" (the document is then no longer well-formed).
    value = lambda key: str(info.get(key, "&nbsp;"))  # noqa: E731
    lines = [DECLARATION, "<boxinfo>", "\t<image>"]
    for key in ("version", "url", "comment", "catalog"):
        lines.append("\t\t<%s>%s</%s>" % (key, value("image/" + key), key))
    lines.append("\t</image>")
    for key in BOXINFO_ORDER[4:]:
        lines.append("\t<%s>%s</%s>" % (key, value(key), key))
    lines.append("</boxinfo>")
    return Response("\n".join(lines) + "\n\n\n", content_type=XML)


def _pid(value):
    return "0x%04x" % value if isinstance(value, int) else str(value)


def currentservicedata(request, state):
    answer = firmware.failure(state, "currentservicedata", XML)
    if answer is not None:
        return answer
    values = firmware.settings(state)
    reference = firmware.running(state)
    name = firmware.all_channels(state).get(reference, "")
    audio = "".join("<channel><pid>%s</pid><selected>%d</selected><name>%s</name></channel>"
                    % (_pid(c.get("pid", 0)), int(c.get("selected", 0)), c.get("name", ""))
                    for c in values["audio_channels"])
    video = "".join("<service><reference>%s</reference><name>%s</name><selected>%d</selected></service>"
                    % (s["reference"], firmware.amp(s.get("name", "")), int(s.get("selected", 0)))
                    for s in values["video_channels"])
    events = firmware.events_of(state, reference)
    moment = firmware.now(state)
    current = next((e for e in events if e["start"] <= moment < e["start"] + e["duration"]), None)
    following = next((e for e in events if e["start"] >= moment), None)

    def event_block(tag, event, override=None):
        if override is not None:
            fields = {"date": "", "time": override.get("time", ""), "start": "", "duration": "",
                      "description": override.get("description", ""), "details": override.get("details", "")}
        elif event is None:
            fields = dict.fromkeys(("date", "time", "start", "duration", "description", "details"), "")
        else:
            fields = {"date": firmware.date_text(event["start"]), "time": firmware.clock_text(event["start"]),
                      "start": str(event["start"]), "duration": "(%d)" % (event["duration"] // 60),
                      "description": event.get("title", ""), "details": event.get("description", "")}
        for key in ("description", "details"):
            fields[key] = firmware.amp(fields[key].replace('"', "'"))
        return ("\t<%s>\n" % tag + "".join("\t\t<%s>%s</%s>\n" % (k, fields[k], k)
                                           for k in ("date", "time", "start", "duration", "description", "details"))
                + "\t</%s>\n" % tag)

    body = (DECLARATION_SPACED + "\n"
            '<?xml-stylesheet type="text/xsl" href="/xml/currentservicedata.xsl"?>\n'
            "<currentservicedata>\n"
            "\t<service>\n\t\t<name>%s</name>\n\t\t<reference>%s</reference>\n\t</service>\n"
            "\t<audio_channels>\n\t\t%s\n\t</audio_channels>\n"
            "\t<audio_track>\n\t\t%s\n\t</audio_track>\n"
            "\t<video_channels>\n\t\t%s\n\t</video_channels>\n"
            % (firmware.amp(name), firmware.http_escape(reference) if reference else "", audio,
               values["audio_track"], video)
            + event_block("current_event", current, values.get("current_event"))
            + event_block("next_event", following)
            + "</currentservicedata>\n")
    return Response(body, content_type=XML)


def streaminfo(request, state):
    answer = firmware.failure(state, "streaminfo")
    if answer is not None:
        return answer
    values = firmware.settings(state)
    if not values.get("dvb_controller", True):
        return Response("not available")
    reference = firmware.running(state)
    name = firmware.all_channels(state).get(reference, "")
    fields = reference.split(":") + [""] * 10

    def hexid(text):
        try:
            return "%04xh" % int(text, 16)
        except ValueError:
            return "n/a"

    elements = [
        ("frontend", "DVB-S"), ("service", None), ("provider", firmware.provider_of(state, reference)),
        ("vpid", "00ffh (255d)"), ("apid", "0100h (256d)"), ("pcrpid", "00ffh (255d)"),
        ("tpid", "ffffffffh (-1d)"), ("tsid", hexid(fields[4])), ("onid", hexid(fields[5])),
        ("sid", hexid(fields[3])), ("pmt", "0064h"), ("video_format", values["video_format"]),
        ("namespace", hexid(fields[6])), ("supported_crypt_systems", "4a70h Dream Multimedia TV (DreamCrypt)"),
        ("used_crypt_systems", values["used_crypt_systems"]), ("satellite", "Astra 19.2E"),
        ("frequency", "11836"), ("symbol_rate", "27500"), ("polarisation", "Horizontal"), ("inversion", "Auto"),
        ("fec", "3/4"), ("snr", "78%"), ("agc", "91%"), ("ber", "0"), ("lock", "Yes"), ("sync", "Yes")]
    lines = [DECLARATION_SPACED, '<?xml-stylesheet type="text/xsl" href="/xml/streaminfo.xsl"?>', "<streaminfo>"]
    for key, value in elements:
        if key == "service":
            lines.append("\t<service>\n\t\t<name>%s</name>\n\t\t<reference>%s</reference>\n\t</service>"
                         % (firmware.amp(name), reference))
        else:
            lines.append("\t<%s>%s</%s>" % (key, value, key))
    # Placeholders a satellite box never fills stay literal.
    for key in ("modulation", "bandwidth", "constellation", "guardinterval", "transmission", "coderatelp",
                "coderatehp", "hierarchyinfo"):
        lines.append("\t<%s>#%s#</%s>" % (key, key.upper(), key))
    lines.append("</streaminfo>")
    return Response("\n".join(lines) + "\n")


# --- /xml/services ----------------------------------------------------------------------------------

def _services_list(state, mode, submode):
    """(tag, top-level entries) as the box lists them, including the index quirk of modes 1 and 3:
    entries are ("folder", name, ref, children) or ("service", name, ref)."""
    tags = {2: "satellite", 3: "provider", 4: "bouquet"}
    if mode == 3:
        tag = "movie"
    elif mode == 4:
        tag = "file"
    else:
        tag = tags.get(submode, "unknown")
    # The box reads zap[mode*5+submode] of a 6x6 table: row 0 is right, the others shift.
    element = mode * 5 + submode
    row, column = divmod(element, 6)
    if mode == 3 and (row, column) != (3, 1):
        return tag, []
    if (row, column) == (3, 1):
        with state.lock:
            movies = list(state.data.get("recordings", []))
        return tag, [("service", recordings.description(m), recordings.reference(m)) for m in movies]

    def folders(list_mode, list_submode):
        return [("folder", f["name"], f["reference"], f["channels"])
                for f in firmware.zap_lists(state, list_mode, list_submode)]

    def flat(list_mode):
        seen = {}
        for f in firmware.zap_lists(state, list_mode, 2):
            for c in f["channels"]:
                seen.setdefault(c["reference"], c)
        return [("service", c["name"], r) for r, c in seen.items()]

    if row == 0 and column in (2, 3, 4):
        return tag, folders(0, column)
    if row == 0 and column == 5:
        return tag, flat(0)
    if row == 1:
        # 1:0 all TV; 1:1 (mode 1 submode 2) the radio root; 1:2..1:4 radio satellites, providers, bouquets
        if column == 0:
            return tag, flat(0)
        if column == 1:
            return tag, folders(1, 4)
        if column in (2, 3, 4):
            return tag, folders(1, column)
        return tag, flat(1)
    return tag, []


def services(request, state):
    answer = firmware.failure(state, "services", XML)
    if answer is not None:
        return answer
    try:
        mode = int(request.arg("mode", "0") or 0)
        submode = int(request.arg("submode", "2") or 2)
    except ValueError:
        mode, submode = 0, 2
    if mode == 3:
        with state.lock:
            movie_mode = (state.data.get("movielist") or {}).get("services", "page")
        answer = firmware.failure_mode(movie_mode, content_type=XML)
        if answer is not None:
            return answer
    tag, entries = _services_list(state, mode, submode)

    def service(name, reference, movie=False):
        position = firmware.orbital_position(reference)
        out = "\n<service><reference>%s</reference><name>%s</name>" % (reference, firmware.amp(name))
        if not movie:
            out += "<provider>%s</provider>" % firmware.amp(firmware.provider_of(state, reference))
        if position is not None:
            out += "<orbital_position>%d</orbital_position>" % position
        return out + "</service>"

    out = [DECLARATION, "\n<%ss>" % tag]
    for entry in entries:
        if entry[0] == "folder":
            out.append("\n<%s><reference>%s</reference><name>%s</name>" % (tag, entry[2], firmware.amp(entry[1])))
            for channel in entry[3]:
                out.append(service(channel["name"], channel["reference"]))
            out.append("\n</%s>" % tag)
        else:
            out.append(service(entry[1], entry[2], movie=(tag == "movie")))
    out.append("\n</%ss>" % tag)
    # The whole document is escaped once more: "&" comes out twice escaped.
    return Response(firmware.amp("".join(out)), content_type=XML)


# --- /xml/serviceepg --------------------------------------------------------------------------------

def serviceepg(request, state):
    answer = firmware.failure(state, "serviceepg", HTML)
    if answer is not None:
        return answer
    raw_ref = request.arg("ref")
    reference = firmware.url_decode(raw_ref) if raw_ref else firmware.running(state)
    names = firmware.all_channels(state)
    head = (DECLARATION + "\n" + '<?xml-stylesheet type="text/xsl" href="/xml/serviceepg.xsl"?>\n'
            "<service_epg>\n\t<service>\n\t\t<reference>%s</reference>\n\t\t<name>%s</name>\n\t</service>\n")
    if reference not in names:
        return Response(head % ("#REFERENCE#", "#NAME#") + "\n</service_epg>\n", content_type=HTML)
    events = firmware.events_of(state, reference)
    generated = int(firmware.settings(state).get("generated_events") or 0)
    first = max([e["start"] + e["duration"] for e in events] or [firmware.now(state)])
    events += [{"start": first + 1800 * i, "duration": 1800, "title": "Event %d" % i, "genre": "News",
                "genrecategory": 2, "description": "Details of event %d, a text that wraps onto a second line "
                "of the grid" % i} for i in range(generated)]
    entries = request.arg("entries").strip()
    if entries:
        try:
            events = events[:max(0, int(entries))]
        except ValueError:
            pass
    out = [head % (firmware.http_escape(reference), names[reference])]
    genre, category, title = "n/a", "00", ""
    for number, event in enumerate(events):
        # Genre, category and description carry over to an event that lacks them.
        genre = event.get("genre", genre)
        category = "%02d" % int(event["genrecategory"]) if "genrecategory" in event else category
        title = event.get("title", title)
        out.append('\t<event id="%d">\n\t<date>%s</date>\n\t<time>%s</time>\n\t<duration>%d</duration>\n'
                   "\t<description>%s</description>\n\t<genre>%s</genre>\n\t<genrecategory>%s</genrecategory>\n"
                   "\t<start>%d</start>\n\t<details>%s</details>\n</event>\n"
                   % (number, firmware.date_text(event["start"]), firmware.clock_text(event["start"]),
                      event["duration"], firmware.amp(title), genre, category, event["start"],
                      firmware.amp(event.get("description", ""))))
    out.append("\n</service_epg>\n")
    return Response("".join(out), content_type=HTML)


def register(registry):
    registry.page("/xml/boxstatus", boxstatus)
    registry.page("/xml/boxinfo", boxinfo)
    registry.page("/xml/currentservicedata", currentservicedata)
    registry.page("/xml/streaminfo", streaminfo)
    registry.page("/xml/services", services)
    registry.page("/xml/serviceepg", serviceepg)
