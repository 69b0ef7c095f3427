"""The recordings on the receiver's disk, as the recorder leaves them.

Data key "recordings": a list of
  {"file": "/hdd/movie/25-12-13 - Das Erste - Tatort.ts", "description": "Tatort",
   "reference": "1:0:1:6dca:44d:1:c00000:0:0:0:", "slices": [4096, 2048], "eit": {...}, "indexmarks": 16}
"slices" are the sizes of name.ts, name.ts.001, ... ("size" stands for one slice); "eit" is the event
written to name.eit ({"title", "text", "extended", "hours", "minutes"}); "indexmarks" the size of
name.ts.indexmarks; "recorded" (ISO UTC time, e.g. "2025-12-13T20:15:00") the modification time of
every file of the recording. The files are made in the FTP root at start, with /hdd/movie/recordings.epl
(CRLF lines) listing them; the pages that delete or rename recordings change both, and
reloadRecordings rebuilds the list from that file.
"""

import calendar
import os
import struct
import time


def slices(recording):
    if "slices" in recording:
        return [int(s) for s in recording["slices"]]
    return [int(recording.get("size", 0))]


def description(recording):
    return recording.get("description", recording.get("name", ""))


def slice_names(ts_path, count):
    return [ts_path] + ["%s.%03d" % (ts_path, n) for n in range(1, count)]


def size_kb(recording):
    return sum(slices(recording)) // 1024


def reference(recording):
    """The raw reference with the size in KB in data[5] and the file as path."""
    fields = (recording.get("reference") or "1:0:1:0:0:0:0:0:0:0:").split(":")[:10]
    fields += ["0"] * (10 - len(fields))
    fields[7] = "%x" % size_kb(recording)
    return ":".join(fields) + ":" + recording["file"]


def _pattern(size, seed):
    unit = bytes((seed + i) % 251 for i in range(251))
    return (unit * (size // len(unit) + 1))[:size]


def eit_bytes(eit):
    """One EN 300 468 event: short event (title, text), extended event, a 16:9 component."""
    def descriptor(tag, body):
        return bytes([tag, len(body)]) + body

    def dvb_text(value):
        # Text beyond ASCII names its character table: 0x15 is UTF-8 (EN 300 468 annex A).
        data = value.encode("utf-8")
        return data if value.isascii() else b"\x15" + data

    title = dvb_text(eit.get("title", ""))
    text = dvb_text(eit.get("text", ""))
    extended = dvb_text(eit.get("extended", ""))
    loop = descriptor(0x4D, b"deu" + bytes([len(title)]) + title + bytes([len(text)]) + text)
    if extended:
        loop += descriptor(0x4E, b"\x00deu\x00" + bytes([len(extended)]) + extended)
    loop += descriptor(0x50, b"\x01\x03\x01deu" + b"16:9")
    hours = int(str(eit.get("hours", 1)), 16)
    minutes = int(str(eit.get("minutes", 30)), 16)
    head = bytes.fromhex("1234") + bytes.fromhex("E9A7203000") + bytes([hours, minutes, 0])
    return head + struct.pack(">H", 0x8000 | len(loop)) + loop


def epl_text(recordings):
    """recordings.epl as the firmware writes it: CRLF lines."""
    lines = ["#NAME recorded movies"]
    for recording in recordings:
        lines += ["#SERVICE: " + reference(recording), "#DESCRIPTION: " + description(recording),
                  "#END_DESCRIPTION", "#TYPE 16385", recording["file"]]
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


def _slice_sizes(state, ts_path):
    sizes = []
    for name in slice_names(ts_path, 1000):
        try:
            sizes.append(state.ftp_path(name).stat().st_size)
        except (OSError, ValueError):
            break
    return sizes or [0]


def _field(line, key):
    """The value of "#KEY: value" or "#KEY value", else None."""
    for mark in (key + ": ", key + " "):
        if line.startswith(mark):
            return line[len(mark):]
    return None


def read_list(state):
    """Rebuilds the list from /hdd/movie/recordings.epl as the firmware's reader does ("#SERVICE" and
    "#DESCRIPTION" with or without the colon; other lines, such as the repeated path, are skipped).
    A recording already known keeps its files' data; one the list adds is taken from its files. A
    list that can't be read leaves the recordings as they are."""
    try:
        text = state.ftp_path("/hdd/movie/recordings.epl").read_bytes().decode("utf-8", "replace")
    except (OSError, ValueError):
        return
    entries = []
    for line in text.splitlines():
        service = _field(line, "#SERVICE")
        if service is not None:
            fields = service.split(":", 10)
            if len(fields) > 10 and fields[10]:
                entries.append({"file": fields[10], "reference": ":".join(fields[:10]) + ":"})
            continue
        description = _field(line, "#DESCRIPTION")
        if description is not None and entries:
            entries[-1]["description"] = description
    with state.lock:
        known = {r["file"]: r for r in state.data.get("recordings", [])}
        rebuilt = []
        for entry in entries:
            recording = known.get(entry["file"])
            if recording is None:
                recording = {"file": entry["file"], "reference": entry["reference"],
                             "slices": _slice_sizes(state, entry["file"])}
            if "description" in entry:
                recording["description"] = entry["description"]
                recording.pop("name", None)
            rebuilt.append(recording)
        state.data["recordings"] = rebuilt


def write_list(state):
    with state.lock:
        recordings = list(state.data.get("recordings", []))
    state.ftp_path("/hdd/movie/recordings.epl").write_bytes(epl_text(recordings))


def populate(state):
    """The files of every recording and the list; files already there are kept."""
    with state.lock:
        recordings = list(state.data.get("recordings", []))
    for number, recording in enumerate(recordings):
        sizes = slices(recording)
        for name, size in zip(slice_names(recording["file"], len(sizes)), sizes):
            local = state.ftp_path(name)
            if local.exists():
                continue
            local.parent.mkdir(parents=True, exist_ok=True)
            if size <= (1 << 20):
                local.write_bytes(_pattern(size, number))
            else:
                with open(local, "wb") as f:
                    f.truncate(size)
        stem = recording["file"][:-3] if recording["file"].endswith(".ts") else recording["file"]
        if recording.get("eit") is not None:
            local = state.ftp_path(stem + ".eit")
            if not local.exists():
                local.write_bytes(eit_bytes(recording["eit"]))
        if recording.get("indexmarks"):
            local = state.ftp_path(recording["file"] + ".indexmarks")
            if not local.exists():
                local.write_bytes(b"\x00" * int(recording["indexmarks"]))
        if recording.get("recorded"):
            stamp = calendar.timegm(time.strptime(recording["recorded"], "%Y-%m-%dT%H:%M:%S"))
            for name in companions(recording):
                local = state.ftp_path(name)
                if local.exists():
                    os.utime(local, (stamp, stamp))
    write_list(state)


def find(state, ts_path):
    with state.lock:
        for recording in state.data.get("recordings", []):
            if recording["file"] == ts_path:
                return recording
    return None


def companions(recording):
    """Every file of a recording: its slices, .eit and .ts.indexmarks."""
    stem = recording["file"][:-3] if recording["file"].endswith(".ts") else recording["file"]
    return slice_names(recording["file"], len(slices(recording))) + [stem + ".eit", recording["file"] + ".indexmarks"]
