"""An MPEG-1 video test picture, built without an encoder: every picture is a closed group of one
intra-coded picture whose 8x8 blocks carry only their mean (the DC coefficient), which is all that
flat colour bars need.

    data = picture(n)     # sequence header, group and picture n: a stream a decoder starts on

The upper two thirds show eight colour bars; below them a white square moves along a black band,
one block to the right every other picture, so a player shows that the picture is live.
"""

WIDTH = 256
HEIGHT = 192
PICTURES_PER_SECOND = 25
TICKS_PER_PICTURE = 90000 // PICTURES_PER_SECOND
BARS = [(191, 191, 191), (191, 191, 0), (0, 191, 191), (0, 191, 0), (191, 0, 191), (191, 0, 0),
        (0, 0, 191), (0, 0, 0)]
BAR_HEIGHT = 128
SQUARE_TOP = 160
SQUARE = 16

# Sizes of the DC difference and their codes (luminance, chrominance).
LUMA_DC = ["100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110"]
CHROMA_DC = ["00", "01", "10", "110", "1110", "11110", "111110", "1111110", "11111110"]
END_OF_BLOCK = "10"


class _Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, count):
        self.bits.extend("1" if value >> i & 1 else "0" for i in range(count - 1, -1, -1))

    def code(self, text):
        self.bits.extend(text)

    def start(self, code):
        """A start code: first the stream is filled up with zero bits to a whole byte."""
        self.align()
        self.put(0x000001, 24)
        self.put(code, 8)

    def align(self):
        self.bits.extend("0" * (-len(self.bits) % 8))

    def data(self):
        self.align()
        text = "".join(self.bits)
        return bytes(int(text[i:i + 8], 2) for i in range(0, len(text), 8))


def _ycbcr(rgb):
    r, g, b = (c / 255 for c in rgb)
    return (round(16 + 65.481 * r + 128.553 * g + 24.966 * b),
            round(128 - 37.797 * r - 74.203 * g + 112.0 * b),
            round(128 + 112.0 * r - 93.786 * g - 18.214 * b))


def _colour(n, x, y):
    """The colour of the pixel block at (x, y) in picture n."""
    if y < BAR_HEIGHT:
        return BARS[x * len(BARS) // WIDTH]
    left = (n // 2 * 8) % WIDTH
    inside = SQUARE_TOP <= y < SQUARE_TOP + SQUARE and (x - left) % WIDTH < SQUARE
    return (235, 235, 235) if inside else (16, 16, 16)


def _dc(bits, table, past, value):
    """Writes the block's mean as a difference to the one before; returns it as the next past."""
    value = max(1, min(254, value))
    difference = value - past
    size = abs(difference).bit_length()
    bits.code(table[size])
    if size:
        bits.put(difference if difference > 0 else difference + (1 << size) - 1, size)
    bits.code(END_OF_BLOCK)
    return value


def picture(n):
    bits = _Bits()
    bits.start(0xB3)  # sequence header
    bits.put(WIDTH, 12)
    bits.put(HEIGHT, 12)
    bits.put(1, 4)  # square pixels
    bits.put(3, 4)  # 25 pictures a second
    bits.put(2500, 18)  # 1 Mbit/s, in units of 400 bit/s
    bits.put(1, 1)
    bits.put(4, 10)  # decoder buffer, in units of 16 kbit
    bits.put(0, 3)  # not constrained, default quantiser matrices
    bits.start(0xB8)  # group of pictures: a time code, closed
    seconds = n // PICTURES_PER_SECOND
    bits.put(0, 1)
    bits.put(seconds // 3600 % 24, 5)
    bits.put(seconds // 60 % 60, 6)
    bits.put(1, 1)
    bits.put(seconds % 60, 6)
    bits.put(n % PICTURES_PER_SECOND, 6)
    bits.put(0b10, 2)
    bits.start(0x00)  # picture: intra coded
    bits.put(0, 10)
    bits.put(1, 3)
    bits.put(0xFFFF, 16)
    bits.put(0, 1)
    for row in range(HEIGHT // 16):
        bits.start(row + 1)  # one slice per row of macroblocks
        bits.put(8, 5)  # quantiser scale (the mean alone does not use it)
        bits.put(0, 1)
        past = [128, 128, 128]
        for column in range(WIDTH // 16):
            bits.code("1")  # the next macroblock
            bits.code("1")  # intra coded
            x, y = column * 16, row * 16
            for dy, dx in ((0, 0), (0, 8), (8, 0), (8, 8)):
                past[0] = _dc(bits, LUMA_DC, past[0], _ycbcr(_colour(n, x + dx, y + dy))[0])
            _, cb, cr = _ycbcr(_colour(n, x, y))
            past[1] = _dc(bits, CHROMA_DC, past[1], cb)
            past[2] = _dc(bits, CHROMA_DC, past[2], cr)
    return bits.data()
