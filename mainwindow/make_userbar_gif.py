#!/usr/bin/env python3
"""Writes userbar2.gif, the animated logo of the main window and the telnet window: a blue bar
with the suite's name in a small block font and a light band sweeping across it. Run once; the GIF
is committed."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "components", "busyindicator"))
from make_indicator_gif import lzw_uncompressed  # noqa: E402  (16 colours, 4-bit codes)

WIDTH, HEIGHT = 140, 20
FRAMES = 12
DELAY = 8
# 0 border, 1..6 bar shades dark to light, 7 text, 8 text shadow
PALETTE = [(20, 40, 80)] + [(40 + 20 * i, 80 + 20 * i, 150 + 15 * i) for i in range(6)]
PALETTE += [(255, 255, 255), (10, 20, 50)]
PALETTE += [(0, 0, 0)] * (16 - len(PALETTE))
FONT = {  # 3 x 5 glyphs, rows top to bottom
    "Q": ["111", "101", "101", "111", "001"], "U": ["101", "101", "101", "101", "111"],
    "I": ["111", "010", "010", "010", "111"], "L": ["100", "100", "100", "100", "111"],
    "H": ["101", "101", "111", "101", "101"], "A": ["010", "101", "111", "101", "101"],
    "V": ["101", "101", "101", "101", "010"], "E": ["111", "100", "110", "100", "111"],
    "N": ["111", "101", "101", "101", "101"], "S": ["111", "100", "111", "001", "111"],
    "T": ["111", "010", "010", "010", "010"], " ": ["000"] * 5,
}
TEXT = "QUILLHAVEN SUITE"
SCALE = 2


def frame_pixels(step):
    pixels = [0] * (WIDTH * HEIGHT)
    sweep = -20 + step * (WIDTH + 40) // FRAMES
    for y in range(1, HEIGHT - 1):
        for x in range(1, WIDTH - 1):
            shade = 1 + (HEIGHT - y) * 3 // HEIGHT
            if abs(x - y - sweep) < 8:
                shade = min(6, shade + 3)
            pixels[y * WIDTH + x] = shade
    left = (WIDTH - len(TEXT) * 4 * SCALE) // 2
    top = (HEIGHT - 5 * SCALE) // 2
    for i, ch in enumerate(TEXT):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit != "1":
                    continue
                for dy in range(SCALE):
                    for dx in range(SCALE):
                        x = left + (i * 4 + col) * SCALE + dx
                        y = top + row * SCALE + dy
                        pixels[(y + 1) * WIDTH + x + 1] = 8
                        pixels[y * WIDTH + x] = 7
    return pixels


def main(path):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", WIDTH, HEIGHT, 0xF3, 0, 0)
    for r, g, b in PALETTE:
        data += bytes((r, g, b))
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for step in range(FRAMES):
        data += b"\x21\xF9\x04\x00" + struct.pack("<H", DELAY) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, WIDTH, HEIGHT, 0)
        data += lzw_uncompressed(frame_pixels(step))
    data += b"\x3B"
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "userbar2.gif")
