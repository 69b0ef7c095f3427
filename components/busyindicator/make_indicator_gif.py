#!/usr/bin/env python3
"""Writes indicator.gif, the busy indicator's built-in animation: eight frames of a ring of
eight dots whose dark head runs round once per cycle. Run once; the GIF is committed."""
import math
import struct
import sys

SIZE = 25
FRAMES = 8
DELAY = 5  # hundredths of a second per frame
TRANSPARENT = 0
# index 0 transparent, 1..8 from dark to light blue-grey
PALETTE = [(255, 255, 255)] + [(40 + 25 * i, 60 + 23 * i, 90 + 20 * i) for i in range(8)]
PALETTE += [(0, 0, 0)] * (16 - len(PALETTE))
MIN_CODE_SIZE = 4


def frame_pixels(head):
    pixels = [TRANSPARENT] * (SIZE * SIZE)
    for dot in range(8):
        angle = 2 * math.pi * dot / 8 - math.pi / 2
        cx = 12 + 9 * math.cos(angle)
        cy = 12 + 9 * math.sin(angle)
        shade = 1 + (head - dot) % 8  # the head is darkest, its trail fades
        for y in range(SIZE):
            for x in range(SIZE):
                if (x - cx) ** 2 + (y - cy) ** 2 <= 2.3 ** 2:
                    pixels[y * SIZE + x] = shade
    return pixels


def lzw_uncompressed(pixels):
    """LZW data that never builds a dictionary entry worth using: a clear code before the
    table would widen the codes, so every code stays MIN_CODE_SIZE + 1 bits wide."""
    clear = 1 << MIN_CODE_SIZE
    end = clear + 1
    width = MIN_CODE_SIZE + 1
    codes = []
    run = clear - 2
    for i, p in enumerate(pixels):
        if i % run == 0:
            codes.append(clear)
        codes.append(p)
    codes.append(end)
    bits = 0
    nbits = 0
    out = bytearray()
    for c in codes:
        bits |= c << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray([MIN_CODE_SIZE])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    blocks.append(0)
    return bytes(blocks)


def main(path):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", SIZE, SIZE, 0xF3, 0, 0)  # global table of 16 entries
    for r, g, b in PALETTE:
        data += bytes((r, g, b))
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop forever
    for head in range(FRAMES):
        # disposal 2 (restore to background), transparency on
        data += b"\x21\xF9\x04" + bytes([(2 << 2) | 1]) + struct.pack("<H", DELAY) + bytes([TRANSPARENT, 0])
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        data += lzw_uncompressed(frame_pixels(head))
    data += b"\x3B"
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "indicator.gif")
