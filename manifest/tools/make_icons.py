#!/usr/bin/env python3
"""Draws the program's mark and writes every icon file the bundle lists.

The mark is a rounded square in a calm blue with a white "P". It is drawn from
signed distance functions, so each size is rendered sharp rather than scaled.
Only the standard library is used, so anyone can regenerate the icons:

    python3 manifest/tools/make_icons.py icons
"""

import math
import struct
import sys
import zlib
from pathlib import Path

TOP = (0x4A, 0x8A, 0xE8)  # background at the top edge
BOTTOM = (0x23, 0x5B, 0xC0)  # background at the bottom edge


def rounded_box(px, py, cx, cy, hw, hh, r):
    """Signed distance to an axis-aligned box with rounded corners."""
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def glyph(px, py):
    """Signed distance to the "P": a stem and a bowl of the same stroke."""
    stroke = 0.115
    half = stroke / 2
    left, top, bottom = 0.335, 0.235, 0.765
    stem = rounded_box(px, py, left + half, (top + bottom) / 2, half, (bottom - top) / 2, 0.02)
    # The bowl: a half ring on the right, joined to the stem by two bars.
    radius = 0.165
    cx, cy = 0.515, top + radius
    ring = abs(math.hypot(px - cx, py - cy) - (radius - half)) - half
    ring = max(ring, cx - px)
    # The bars reach a little into the ring so that no seam shows where they meet.
    bars_x = (left + half + cx + 0.02) / 2
    bars_hw = (cx + 0.02 - left - half) / 2
    upper = rounded_box(px, py, bars_x, top + half, bars_hw, half, 0.0)
    lower = rounded_box(px, py, bars_x, top + 2 * radius - half, bars_hw, half, 0.0)
    return min(stem, ring, upper, lower)


def coverage(distance, pixel):
    """Area of a pixel covered by a shape, from its distance to the edge."""
    return min(1.0, max(0.0, 0.5 - distance / pixel))


def render(size):
    """RGBA rows, top row first, of the mark at size x size pixels."""
    pixel = 1.0 / size
    margin = 0.0 if size <= 32 else 0.03
    half = 0.5 - margin
    corner = 0.22 * (1 - 2 * margin)
    rows = []
    for y in range(size):
        py = (y + 0.5) * pixel
        t = py
        bg = tuple(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM))
        row = bytearray()
        for x in range(size):
            px = (x + 0.5) * pixel
            shape = coverage(rounded_box(px, py, 0.5, 0.5, half, half, corner), pixel)
            mark = coverage(glyph(px, py), pixel)
            if shape <= 0.0:
                row += b"\0\0\0\0"
                continue
            colour = [round(c + (255 - c) * mark) for c in bg]
            row += bytes(colour) + bytes([round(255 * shape)])
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def dib(rows, size):
    """A 32-bit icon image: header, BGRA rows bottom-up, then the AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(rows):
        for i in range(0, len(row), 4):
            r, g, b, a = row[i:i + 4]
            colour += bytes([b, g, r, a])
    stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x in range(size):
            if row[4 * x + 3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + bytes(colour) + bytes(mask)


def ico(images):
    """An icon group; images is a list of (size, encoded bytes)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def icns(entries):
    """An Apple icon file; entries is a list of (type code, PNG bytes)."""
    body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "icons")
    out.mkdir(parents=True, exist_ok=True)
    cache = {}

    def rows(size):
        if size not in cache:
            cache[size] = render(size)
        return cache[size]

    def png_of(size):
        return png(rows(size), size)

    (out / "32x32.png").write_bytes(png_of(32))
    (out / "128x128.png").write_bytes(png_of(128))
    (out / "128x128@2x.png").write_bytes(png_of(256))
    group = [(s, dib(rows(s), s)) for s in (16, 24, 32, 48, 64)] + [(256, png_of(256))]
    (out / "icon.ico").write_bytes(ico(group))
    apple = [(b"icp4", 16), (b"icp5", 32), (b"icp6", 64), (b"ic07", 128), (b"ic08", 256),
             (b"ic09", 512), (b"ic10", 1024)]
    (out / "icon.icns").write_bytes(icns([(kind, png_of(size)) for kind, size in apple]))


if __name__ == "__main__":
    main()
