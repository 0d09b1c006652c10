#!/usr/bin/env python3
"""Writes the background pictures shipped in resources/bgimages: small
tileable patterns as 24-bit BMP and 8-bit GIF files. Four of the BMPs are
then re-encoded as JPEG (quality 90, Qt's JPEG writer was used for the
shipped files) and the BMP removed; the script lists them."""
import math
import os
import struct
import sys

SIZE = 64


def bmp(path, pixels, w=SIZE, h=SIZE):
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        line = bytearray()
        for x in range(w):
            r, g, b = pixels(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - w * 3)
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def gif(path, pixels, w=SIZE, h=SIZE):
    palette, index = [], {}
    codes = []
    for y in range(h):
        for x in range(w):
            c = pixels(x, y)
            if c not in index:
                index[c] = len(palette)
                palette.append(c)
            codes.append(index[c])
    assert len(palette) <= 256
    palette += [(0, 0, 0)] * (256 - len(palette))
    # Uncompressed LZW: 9-bit codes, a clear code before the table would grow to 10 bits.
    out, acc, bits = bytearray(), 0, 0

    def emit(code):
        nonlocal acc, bits
        acc |= code << bits
        bits += 9
        while bits >= 8:
            out.append(acc & 255)
            acc >>= 8
            bits -= 8

    for i, c in enumerate(codes):
        if i % 250 == 0:
            emit(256)
        emit(c)
    emit(257)
    if bits:
        out.append(acc & 255)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes((len(chunk),)) + chunk
    blocks += b"\0"
    with open(path, "wb") as f:
        f.write(b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF7, 0, 0))
        f.write(bytes(v for c in palette for v in c))
        f.write(b"," + struct.pack("<HHHHB", 0, 0, w, h, 0) + b"\x08" + blocks + b";")


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


PATTERNS = {
    "checks_sand": lambda x, y: (230, 215, 180) if (x // 16 + y // 16) % 2 else (245, 235, 210),
    "stripes_sky": lambda x, y: (200, 225, 245) if (x + y) % 16 < 8 else (225, 240, 252),
    "dots_mint": lambda x, y: (170, 220, 190) if (x % 16 - 8) ** 2 + (y % 16 - 8) ** 2 < 10 else (230, 248, 236),
    "grid_slate": lambda x, y: (150, 160, 175) if x % 16 == 0 or y % 16 == 0 else (215, 220, 228),
    "waves_ocean": lambda x, y: mix((30, 90, 150), (150, 200, 235),
                                    0.5 + 0.5 * math.sin(2 * math.pi * (y / 32 + math.sin(2 * math.pi * x / 64) / 4))),
    "diamonds_rose": lambda x, y: (235, 190, 200) if abs(x % 32 - 16) + abs(y % 32 - 16) < 10 else (250, 232, 236),
    "weave_linen": lambda x, y: (225, 215, 195) if ((x // 4) % 2) ^ ((y // 4) % 2) else (240, 232, 215),
    "gradient_dusk": lambda x, y: mix((70, 60, 120), (200, 120, 140), 0.5 + 0.5 * math.cos(2 * math.pi * y / 64)),
    "plaid_moss": lambda x, y: mix((90, 130, 80), (200, 220, 170), ((x % 32 < 6) + (y % 32 < 6)) / 2),
    "bricks_clay": lambda x, y: (230, 225, 215) if y % 16 == 0 or (x + (8 if (y // 16) % 2 else 0)) % 32 == 0 else (180, 90, 70),
    "circles_pearl": lambda x, y: mix((240, 240, 245), (200, 205, 220),
                                      0.5 + 0.5 * math.cos(math.hypot(x - 32, y - 32) * math.pi / 8)),
    "herringbone_oak": lambda x, y: (170, 120, 70) if ((x + (y if (x // 8) % 2 else -y)) % 16) < 8 else (200, 150, 95),
}

GIFS = {"dots_mint", "grid_slate", "diamonds_rose", "bricks_clay"}
JPEGS = {"waves_ocean", "gradient_dusk", "circles_pearl", "plaid_moss"}


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for name, f in PATTERNS.items():
        if name in GIFS:
            gif(os.path.join(folder, name + ".gif"), f)
        else:
            bmp(os.path.join(folder, name + ".bmp"), f)
    for name in JPEGS:
        print("to jpeg:", os.path.join(folder, name + ".bmp"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "bgimages"))
