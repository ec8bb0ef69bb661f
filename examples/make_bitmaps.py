#!/usr/bin/env python3
"""Writes the example bitmaps: a 1-bit logo, an 8-bit gray ramp, a 24-bit
badge and a 24-bit photo of a landscape. The files are committed; run this only
to change them."""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write_bmp(name, width, height, bpp, pixel, colors=(), top_down=False):
    stride = ((width * bpp + 31) // 32) * 4
    table = b"".join(struct.pack("<BBBB", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 0) for c in colors)
    offset = 14 + 40 + len(table)
    rows = []
    for r in range(height):
        y = r if top_down else height - 1 - r
        row = bytearray(stride)
        for x in range(width):
            v = pixel(x, y)
            if bpp == 1:
                if v:
                    row[x // 8] |= 0x80 >> (x % 8)
            elif bpp == 8:
                row[x] = v
            else:
                row[3 * x : 3 * x + 3] = bytes((v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bpp, 0, len(data), 12008,
                       12008, len(colors), 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + table + data)


def logo(x, y):
    # Index 0 is black: a frame, a filled disc and three bars on white.
    frame = x < 3 or y < 3 or x >= 93 or y >= 45
    disc = (x - 24) ** 2 + (y - 24) ** 2 <= 15 ** 2
    bars = 48 <= x < 88 and any(8 + 12 * i <= y < 14 + 12 * i for i in range(3))
    return 0 if frame or disc or bars else 1


def ramp(x, y):
    return (x * 255) // 63


def badge(x, y):
    d = (x - 19.5) ** 2 + (y - 19.5) ** 2
    if d <= 16 ** 2:
        return 0x2040C0 if d >= 12 ** 2 else 0xF0E0A0
    return 0xFFFFFF


def photo(x, y):
    # A made-up photograph: sky, sun, two hills, a red barn, and grain.
    def mix(a, b, t):
        t = max(0.0, min(1.0, t))
        return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))

    c = mix((70, 120, 210), (200, 225, 250), y / 80)
    if (x - 150) ** 2 + (y - 30) ** 2 <= 16 ** 2:
        c = (250, 220, 90)
    far = 82 + 12 * math.sin(x / 23.0)
    near = 104 + 9 * math.sin(x / 15.0 + 2.0)
    if y >= far:
        c = mix((60, 130, 60), (30, 80, 40), (y - far) / 40)
    if 40 <= x < 76 and 78 <= y < 108:
        c = (180, 40, 30) if not (52 <= x < 64 and y >= 92) else (60, 30, 20)
    if 36 <= x < 80 and 66 + abs(x - 58) // 2 <= y < 78:
        c = (120, 50, 40)
    if y >= near:
        c = mix((90, 160, 50), (50, 110, 30), (y - near) / 36)
    grain = ((x * 7919 + y * 104729) % 23) - 11
    r, g, b = (max(0, min(255, v + grain)) for v in c)
    return (r << 16) | (g << 8) | b


write_bmp("logo.bmp", 96, 48, 1, logo, colors=(0x000000, 0xFFFFFF))
write_bmp("ramp.bmp", 64, 16, 8, ramp, colors=[(v << 16) | (v << 8) | v for v in range(256)], top_down=True)
write_bmp("badge.bmp", 40, 40, 24, badge)
write_bmp("photo.bmp", 200, 140, 24, photo)
