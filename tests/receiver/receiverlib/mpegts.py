"""A small MPEG transport stream: PAT, PMT, MPEG-1 Layer II audio frames of silence (a valid silent
frame is its header followed by zero bytes: all bit allocations zero) and, with a video PID, an
MPEG-1 video test picture (colour bars over a square that moves along a black band).

    stream = SilentStream(pmt_pid=0x64, audio_pid=0x66, video_pid=0x65)
    chunk = stream.packets(frames=10)      # bytes, a whole number of 188-byte packets

Time stamps and continuity counters go on from one call to the next, so the chunks can be sent one
after another for as long as a client listens.
"""

from receiverlib import testpicture

PACKET = 188
FRAME_SAMPLES = 1152
SAMPLE_RATE = 48000
# MPEG-1 Layer II, no CRC, 64 kbit/s, 48 kHz, no padding, mono.
FRAME_HEADER = bytes([0xFF, 0xFD, 0x44, 0xC0])
FRAME_BYTES = 144 * 64000 // SAMPLE_RATE
TICKS_PER_FRAME = FRAME_SAMPLES * 90000 // SAMPLE_RATE
PTS_DELAY = 45000  # half a second between the clock and the presentation
FRAMES_PER_SECOND = SAMPLE_RATE / FRAME_SAMPLES


def crc32_mpeg(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
    return crc


def _section(table_id, extension, body):
    # syntax indicator, reserved bits, length over extension .. CRC
    length = 5 + len(body) + 4
    head = bytes([table_id, 0xB0 | (length >> 8), length & 0xFF, extension >> 8, extension & 0xFF,
                  0xC1, 0x00, 0x00])
    section = head + body
    return section + crc32_mpeg(section).to_bytes(4, "big")


def _timestamp(prefix, value):
    value &= (1 << 33) - 1
    return bytes([(prefix << 4) | ((value >> 29) & 0x0E) | 1, (value >> 22) & 0xFF,
                  ((value >> 14) & 0xFE) | 1, (value >> 7) & 0xFF, ((value << 1) & 0xFE) | 1])


def _pcr(value):
    base = value & ((1 << 33) - 1)
    return bytes([(base >> 25) & 0xFF, (base >> 17) & 0xFF, (base >> 9) & 0xFF, (base >> 1) & 0xFF,
                  ((base & 1) << 7) | 0x7E, 0x00])


class SilentStream:
    def __init__(self, pmt_pid=0x64, audio_pid=0x66, program=1, video_pid=None):
        self.pmt_pid = pmt_pid
        self.audio_pid = audio_pid
        self.video_pid = video_pid
        self.program = program
        self.frame = 0
        self.picture = 0
        self.counters = {}

    def _packets(self, pid, payload, pcr=None):
        """Splits a payload into packets; the first starts the unit and may carry a PCR."""
        out = bytearray()
        first = True
        while first or payload:
            adaptation = None  # the adaptation field without its length byte, or none
            if first and pcr is not None:
                adaptation = bytes([0x10]) + _pcr(pcr)  # PCR flag
            room = PACKET - 4 - (1 + len(adaptation) if adaptation is not None else 0)
            if len(payload) < room:
                # The last packet is filled up with stuffing in its adaptation field.
                fill = room - len(payload)
                if adaptation is not None:
                    adaptation += b"\xFF" * fill
                else:
                    adaptation = b"" if fill == 1 else b"\x00" + b"\xFF" * (fill - 2)
            field = b"" if adaptation is None else bytes([len(adaptation)]) + adaptation
            take = PACKET - 4 - len(field)
            chunk, payload = payload[:take], payload[take:]
            counter = self.counters.get(pid, 0)
            self.counters[pid] = (counter + 1) & 0x0F
            control = 0x30 if field else 0x10
            out += bytes([0x47, (0x40 if first else 0x00) | (pid >> 8), pid & 0xFF, control | counter])
            out += field + chunk
            first = False
        return bytes(out)

    def tables(self):
        pat = _section(0x00, 1, bytes([self.program >> 8, self.program & 0xFF,
                                       0xE0 | (self.pmt_pid >> 8), self.pmt_pid & 0xFF]))
        stream = bytes([0x03, 0xE0 | (self.audio_pid >> 8), self.audio_pid & 0xFF, 0xF0, 0x00])
        if self.video_pid is not None:  # MPEG-1 video
            stream = bytes([0x01, 0xE0 | (self.video_pid >> 8), self.video_pid & 0xFF, 0xF0, 0x00]) + stream
        pmt = _section(0x02, self.program, bytes([0xE0 | (self.audio_pid >> 8), self.audio_pid & 0xFF, 0xF0, 0x00])
                       + stream)
        # pointer_field 0 in front of each section
        return self._packets(0, b"\x00" + pat) + self._packets(self.pmt_pid, b"\x00" + pmt)

    def packets(self, frames):
        out = bytearray(self.tables())
        for _ in range(frames):
            clock = self.frame * TICKS_PER_FRAME
            frame = FRAME_HEADER + bytes(FRAME_BYTES - len(FRAME_HEADER))
            header = bytes([0x80, 0x80, 0x05]) + _timestamp(0x2, clock + PTS_DELAY)
            pes = b"\x00\x00\x01\xC0" + (len(header) + len(frame)).to_bytes(2, "big") + header + frame
            out += self._packets(self.audio_pid, pes, pcr=clock)
            out += self._pictures_until(clock)
            self.frame += 1
        return bytes(out)

    def _pictures_until(self, clock):
        """The video pictures due by the audio clock, each a PES packet with its time stamp."""
        out = bytearray()
        while self.video_pid is not None and self.picture * testpicture.TICKS_PER_PICTURE <= clock:
            stamp = self.picture * testpicture.TICKS_PER_PICTURE
            picture = testpicture.picture(self.picture)
            header = bytes([0x80, 0x80, 0x05]) + _timestamp(0x2, stamp + PTS_DELAY)
            length = len(header) + len(picture)
            pes = b"\x00\x00\x01\xE0" + (length if length < 0x10000 else 0).to_bytes(2, "big") + header + picture
            out += self._packets(self.video_pid, pes)
            self.picture += 1
        return bytes(out)
