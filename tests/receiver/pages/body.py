"""/body: the zap page (mode=zap) and the TV screenshot page (mode=controlScreenShot).

Zap page: title script before <html>, the data block of zapdata.js with multi-line bouquet arrays
and the channels set in init(); labels "(19.2E) NAME - HH:MM (MIN) EVENT", escaped references,
"none" for an empty list, "Dummy bouquet" for one-column lists (all services, movies). The zap mode,
submode, bouquet and channel persist between requests (state.extra["zap"]), as on the receiver.

Screenshot (data key "screenshot"): writes tmp/screenshot.bmp into the FTP root and answers the
index2 page with the picture's format; "mode" makes it fail, "format" is "WxH (A:B)", "image_tag"
false leaves the picture out (as when /dev/video fails), "bmp_bytes" pads the file.
"""

import struct

from receiverlib import firmware, recordings
from receiverlib.registry import Response

HTML = "text/html; charset=utf-8"
TITLES = {0: "TV", 1: "Radio", 2: "Data", 3: "Movies", 4: "Root", 5: "Stream"}
SUBTITLES = {2: "Satellites", 3: "Providers", 4: "Bouquets", 5: "All Services"}

ZAP_HEAD = """<html>
<head>
<META http-equiv="Content-Type" content="text/html; charset=UTF-8">
<link rel="stylesheet" type="text/css" href="/webif.css">
<script language="javascript" type="text/javascript" src="/zap.js"></script>
<script language="javascript" type="text/javascript">
"""
ZAP_TAIL = """</script>
</head>
<body onLoad="init()">
<form name="channelselector">
<table border="0" cellspacing="0" cellpadding="0">
<tr>
<td><select name="bouquet" size="%(size)d" style="width: %(left)dpx;" onChange="bouquetChange()"></select></td>
<td><select name="channel" size="%(size)d" style="width: %(right)dpx;" onChange="channelChange()"></select></td>
</tr>
</table>
</form>
</body>
</html>
"""


def _quoted(items):
    items = list(items) or ["none"]
    return ", ".join('"%s"' % item for item in items)


def _label_text(text):
    return text.replace('"', "'").replace("\n", "-")


def channel_label(state, channel):
    """[(19.2E) ]NAME[ - HH:MM (MIN) EVENTNAME]"""
    reference = channel["reference"]
    label = channel["name"]
    if not firmware.is_directory(reference):
        label = firmware.sat_label(reference) + label
        event = firmware.event_now(state, reference)
        if event:
            label += " - %s (%d) %s" % (firmware.clock_text(event["start"]), event["duration"] // 60,
                                        event.get("title", ""))
    return _label_text(label)


def _zap_state(state, request):
    with state.lock:
        zap = state.extra.setdefault("zap", {"mode": 0, "submode": 4, "bouquet": 0, "channel": -1})
        mode, submode = zap["mode"], zap["submode"]
        try:
            if request.arg("zapmode"):
                mode = int(request.arg("zapmode"))
            if request.arg("zapsubmode"):
                submode = int(request.arg("zapsubmode"))
        except ValueError:
            mode, submode = 0, 4
        if not 0 <= mode <= 5 or not 1 <= submode <= 5:
            mode, submode = 0, 4
        if (mode, submode) != (zap["mode"], zap["submode"]):
            zap.update(mode=mode, submode=submode, bouquet=0, channel=-1)
        for key, name in (("bouquet", "curBouquet"), ("channel", "curChannel")):
            if request.arg(name):
                try:
                    zap[key] = int(request.arg(name))
                except ValueError:
                    pass
        return dict(zap)


def _columns(state, mode, submode):
    """(two_columns, folders): folders of (label, escaped ref, [(label, escaped ref)])."""
    if mode == 3:
        with state.lock:
            movies = list(state.data.get("recordings", []))
        items = [("[%05d MB] %s" % (sum(recordings.slices(m)) // (1 << 20), _label_text(recordings.description(m))),
                  firmware.http_escape(recordings.reference(m))) for m in movies]
        return False, [("Dummy bouquet", "Dummy bouquet ref", items)]
    if mode == 4:
        return False, [("Dummy bouquet", "Dummy bouquet ref", [])]
    if submode == 5:
        seen = {}
        for folder in firmware.zap_lists(state, mode, 2):
            for channel in folder["channels"]:
                seen.setdefault(channel["reference"], channel)
        items = sorted(((channel_label(state, c), firmware.http_escape(r)) for r, c in seen.items()))
        return False, [("Dummy bouquet", "Dummy bouquet ref", items)]
    folders = []
    for folder in firmware.zap_lists(state, mode, submode):
        items = [(channel_label(state, c), firmware.http_escape(c["reference"])) for c in folder["channels"]]
        if submode in (2, 3):
            items.sort()
        folders.append((_label_text(folder["name"]), firmware.http_escape(folder["reference"]), items))
    return True, folders


def zap_page(request, state):
    answer = firmware.failure(state, "zap", HTML)
    if answer is not None:
        return answer
    zap = _zap_state(state, request)
    mode, submode = zap["mode"], zap["submode"]
    two_columns, folders = _columns(state, mode, submode)
    title = "ZAP: " + TITLES[mode] + (" - " + SUBTITLES[submode] if submode in SUBTITLES and mode < 3 else "")
    out = ["<script>parent.setTitle('%s');</script>" % title, ZAP_HEAD,
           "var channels = new Array();\n", "var channelRefs = new Array();\n"]
    if two_columns:
        out.append("var bouquets = new Array(\n\t\t%s\n\t\t);\n" % _quoted(f[0] for f in folders))
        out.append("var bouquetRefs = new Array(\n\t\t%s\n\t\t);\n" % _quoted(f[1] for f in folders))
    else:
        out.append('var bouquets = new Array("Dummy bouquet");\n')
        out.append('var bouquetRefs = new Array("Dummy bouquet ref");\n')
    out.append("var currentBouquet = %d;\nvar currentChannel = %d;\nvar autoBouquetChange = 0;\n"
               "var zapMode = %d;\nvar zapSubMode = %d;\n\t\t\t\nfunction init()\n{\t\n"
               % (zap["bouquet"], zap["channel"], mode, submode))
    names = ["channels[%d] = new Array(%s);\n" % (i, _quoted(item[0] for item in f[2])) for i, f in enumerate(folders)]
    refs = ["channelRefs[%d] = new Array(%s);\n" % (i, _quoted(item[1] for item in f[2]))
            for i, f in enumerate(folders)]
    out.append("\t" + "".join(names) + "\n")
    out.append("\t" + "".join(refs) + "\n\n")
    out.append("\tloadBouquets(currentBouquet);\n\tloadChannels(currentBouquet, currentChannel);\n}\n")
    size = 15 if mode < 3 else 10
    out.append(ZAP_TAIL % {"size": size, "left": 200 if two_columns else 0, "right": 430 if two_columns else 630})
    return Response("".join(out), content_type=HTML)


# --- screenshot -------------------------------------------------------------------------------------

SCREENSHOT_DEFAULTS = {"mode": "page", "format": "720x576 (4:3)", "image_tag": True, "write_files": True,
                       "bmp_bytes": 0}
INDEX2 = """<html>
<head>
<META http-equiv="Content-Type" content="text/html; charset=UTF-8">
<link rel="stylesheet" type="text/css" href="/webif.css">
</head>
<body>
%s
</body>
</html>
"""


def screenshot_settings(state):
    with state.lock:
        values = dict(SCREENSHOT_DEFAULTS)
        values.update(state.data.get("screenshot") or {})
    return values


def next_shot(state):
    with state.lock:
        state.extra["screenshots"] = state.extra.get("screenshots", 0) + 1
        return state.extra["screenshots"]


def bmp(width, height, shade):
    """A 24-bit Windows bitmap whose colour changes with `shade`."""
    row = bytes([shade % 256, (shade * 7) % 256, 200]) * width
    row += b"\x00" * ((4 - len(row) % 4) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def control_screenshot(request, state):
    values = screenshot_settings(state)
    answer = firmware.failure_mode(values["mode"], content_type=HTML)
    if answer is not None:
        return answer
    content = "<script>parent.setTitle('CONTROL: Screenshot');</script>"
    if values["image_tag"]:
        if values["write_files"]:
            picture = bmp(64, 36, next_shot(state) * 40)
            picture += b"\x00" * max(0, int(values["bmp_bytes"]) - len(picture))
            state.ftp_path("/tmp/screenshot.bmp").write_bytes(picture)
        text = values["format"]
        height = 354 if "16:9" in text else 472
        content += ('<img width="630" height="%d" src="/root/tmp/screenshot.bmp" border=1><br>Original format: %s'
                    % (height, text))
    return Response(INDEX2 % content, content_type=HTML)


def body(request, state):
    mode = request.arg("mode")
    if mode == "zap":
        return zap_page(request, state)
    if mode == "controlScreenShot":
        return control_screenshot(request, state)
    # Another content mode: the frame without content.
    return Response(INDEX2 % "", content_type=HTML)


def register(registry):
    registry.page("/body", body)
