"""Control commands and the directory listing: /cgi-bin/zapTo, setAudio, rc, osdshot, deleteMovie,
renameMovie, reloadRecordings, saveRecordings, recoverRecordings, /cgi-bin/ls (the timer commands
live in timers.py). Commands answer as the firmware does (mostly 204 with an empty body) and change the data
set and the FTP root; each is recorded in state.extra["commands"] for tests that look at the effect.

Switches: tvlist "modes" for "zapto" (401, 404, ...); data key "movielist" {"listing": mode} for
/cgi-bin/ls; "screenshot" {"write_files": false} keeps osdshot from writing its picture,
{"osd_error": true} answers "-error".
"""

import os
import struct
import zlib

from receiverlib import firmware, recordings
from receiverlib.registry import Response, no_content

HTML = "text/html; charset=utf-8"
WINDOWCLOSE = ('<html><head><META http-equiv=Content-Type content="text/html; charset=UTF-8"></head><body>'
               '<script  language="javascript">close();</script></body></html>')


def _note(state, command, **values):
    with state.lock:
        state.extra.setdefault("commands", []).append(dict(values, command=command))


def zap_to(request, state):
    answer = firmware.failure(state, "zapto")
    if answer is not None:
        return answer
    reference = firmware.url_decode(request.arg("path"))
    with state.lock:
        zap = state.extra.setdefault("zap", {"mode": 0, "submode": 4, "bouquet": 0, "channel": -1})
        for key, name in (("bouquet", "curBouquet"), ("channel", "curChannel")):
            try:
                zap[key] = int(request.arg(name)) if request.arg(name) else zap[key]
            except ValueError:
                pass
        if reference and not firmware.is_directory(reference):
            values = dict(state.data.get("tvlist") or {})
            values["running"] = reference
            state.data["tvlist"] = values
    return no_content()


def set_audio(request, state):
    channel = request.arg("channel")
    try:
        track = int(channel) if channel else 0
    except ValueError:
        track = 0
    language = request.arg("language")
    with state.lock:
        values = dict(state.data.get("tvlist") or {})
        values["audio_track"] = {0: "LEFT", 1: "STEREO", 2: "RIGHT"}.get(track, "LEFT")
        if language.startswith("0x"):
            audio = firmware.settings(state)["audio_channels"]
            for entry in audio:
                entry["selected"] = 1 if str(entry.get("pid", "")).lower() == language.lower() else 0
            values["audio_channels"] = audio
        state.data["tvlist"] = values
    return Response(WINDOWCLOSE)


def remote_control(request, state):
    # The raw query is the key; only the first of several keys counts on the box.
    key = request.raw_query.split(",")[0]
    code, _, seconds = key.partition(":")
    _note(state, "rc", key=code, seconds=seconds.split(":")[0])
    return no_content(HTML)


def _png(width, height, shade):
    """An RGBA PNG: transparent, with an opaque bar in a colour that changes with `shade`."""
    raw = b""
    for y in range(height):
        raw += b"\x00"
        for x in range(width):
            raw += bytes([255, shade % 256, 0, 255]) if height // 4 <= y < height // 2 else b"\x00\x00\x00\x00"

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def osdshot(request, state):
    from pages.body import next_shot, screenshot_settings
    values = screenshot_settings(state)
    if values.get("osd_error"):
        return Response("-error")
    if values["write_files"]:
        state.ftp_path("/tmp/osdshot.png").write_bytes(_png(40, 24, next_shot(state) * 40))
    if request.arg("display") == "no":
        return no_content()
    return Response("+ok", 307, reason="", headers={"Location": "/root/tmp/osdshot.png"})


# --- recordings -------------------------------------------------------------------------------------

def _movie_path(request):
    reference = firmware.url_decode(request.arg("ref"))
    fields = reference.split(":", 10)
    return fields[10] if len(fields) > 10 else ""


def delete_movie(request, state):
    path = _movie_path(request)
    recording = recordings.find(state, path)
    if recording is not None:
        with state.lock:
            state.data["recordings"] = [r for r in state.data.get("recordings", []) if r["file"] != path]
        recordings.write_list(state)
        for name in recordings.companions(recording):
            try:
                state.ftp_path(name).unlink()
            except (OSError, ValueError):
                pass
    _note(state, "deleteMovie", file=path)
    return no_content()


def rename_movie(request, state):
    path = _movie_path(request)
    new_name = request.arg("desc")
    recording = recordings.find(state, path)
    if recording is not None and new_name:
        folder = path.rsplit("/", 1)[0]
        new_path = "%s/%s.ts" % (folder, new_name)
        for old in recordings.companions(recording):
            new = new_path + old[len(path):] if old.startswith(path) else new_path[:-3] + old[len(path) - 3:]
            try:
                os.replace(state.ftp_path(old), state.ftp_path(new))
            except (OSError, ValueError):
                pass
        with state.lock:
            recording["file"] = new_path
            recording["description"] = new_name
            recording.pop("name", None)
        recordings.write_list(state)
    _note(state, "renameMovie", file=path, desc=new_name)
    return no_content()


def reload_recordings(request, state):
    recordings.read_list(state)
    return Response("+ok")


def recover_recordings(request, state):
    folder = state.ftp_path("/hdd/movie")
    try:
        names = sorted(os.listdir(folder))
    except OSError:
        return Response('<html><head><title>Info</title></head><body onUnload="parent.window.opener.location.'
                        'reload(true)">Movies could not be recovered.</body></html>')
    with state.lock:
        kept = [r for r in state.data.get("recordings", []) if state.ftp_path(r["file"]).exists()]
        known = {r["file"] for r in kept}
        for name in names:
            path = "/hdd/movie/" + name
            if name.endswith(".ts") and path not in known:
                kept.append({"file": path, "description": name[:-3], "reference": "1:0:1:0:0:0:0:0:0:0:",
                             "slices": [(folder / name).stat().st_size]})
        kept.sort(key=recordings.description)
        state.data["recordings"] = kept
    recordings.write_list(state)
    return Response('<html><head><title>Info</title></head><body onUnload="parent.window.opener.location.'
                    'reload(true)">Movies recovered successfully.</body></html>')


# --- directory listing ------------------------------------------------------------------------------

def listing(request, state):
    with state.lock:
        mode = (state.data.get("movielist") or {}).get("listing", "page")
    answer = firmware.failure_mode(mode, content_type="text/plain; charset=utf-8")
    if answer is not None:
        return answer
    headers = {"Cache-Control": "no-cache,no-store,must-revalidate,max-age=1"}
    raw = request.raw_query
    if not raw:
        return Response("E: couldn't read directory ?", content_type="text/plain; charset=utf-8", headers=headers)
    opened = firmware.url_decode(raw)
    try:
        local = state.ftp_path(opened)
        names = [".", ".."] + os.listdir(local)
    except (OSError, ValueError):
        return Response("E: couldn't read directory %s/" % opened, content_type="text/plain; charset=utf-8",
                        headers=headers)
    entries, counts = [], {"directory": 0, "file": 0, "link": 0}
    for name in names:
        # The box looks each entry up under the raw query: an escaped path finds nothing.
        try:
            looked_up = state.ftp_path(raw.rstrip("/") + "/" + name) if name not in (".", "..") else local
            info = os.lstat(looked_up)
        except (OSError, ValueError):
            continue
        if os.path.islink(looked_up):
            kind = "link"
            entries.append('\t<object type="link" name="%s" dest="%s"/>' % (name, os.readlink(looked_up)))
        elif os.path.isdir(looked_up):
            kind = "directory"
            entries.append('\t<object type="directory" name="%s"/>' % name)
        elif os.path.isfile(looked_up):
            kind = "file"
            entries.append('\t<object type="file" name="%s" size="%d"/>' % (name, info.st_size))
        else:
            continue
        counts[kind] += 1
    body = ('<?xml version="1.0" encoding="UTF-8"?>\n<directory path="%s" dircount="%d" filecount="%d" '
            'linkcount="%d">\n%s\n</directory>\n'
            % (raw, counts["directory"], counts["file"], counts["link"], "\n".join(entries)))
    return Response(body, content_type="text/plain; charset=utf-8", headers=headers)


def register(registry):
    registry.page("/cgi-bin/zapTo", zap_to)
    registry.page("/cgi-bin/setAudio", set_audio)
    registry.page("/cgi-bin/rc", remote_control)
    registry.page("/cgi-bin/osdshot", osdshot)
    registry.page("/cgi-bin/deleteMovie", delete_movie)
    registry.page("/cgi-bin/renameMovie", rename_movie)
    registry.page("/cgi-bin/reloadRecordings", reload_recordings)
    registry.page("/cgi-bin/saveRecordings", reload_recordings)
    registry.page("/cgi-bin/recoverRecordings", recover_recordings)
    registry.page("/cgi-bin/ls", listing)
