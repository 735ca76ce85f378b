#!/usr/bin/env python3
"""Writes the page's icon, a junk under sail drawn in VGA colours on 16x16
pixels: as SVG (one rectangle a run of pixels) and as PNG at the sizes a
phone or a desktop asks for when the page is installed as an app.

usage: make_icons.py OUT_DIR
"""
import os
import struct
import sys
import zlib

# One letter a pixel: the colour of PALETTE, "." the night sea's blue.
PICTURE = [
    "................",
    ".......R........",
    "......RRR..R....",
    ".....RRRRR.RR...",
    ".....RRRRR.RRR..",
    "....RRRRRR.RRRR.",
    "....RRRRRR.RRRR.",
    "...RRRRRRR.RRR..",
    "...RRRRRRR.RR...",
    ".......B...B....",
    ".BBBBBBBBBBBBBB.",
    "..BYYYYYYYYYYB..",
    "...BBBBBBBBBB...",
    "CCCCCCCCCCCCCCCC",
    ".CC..CCC..CCC..C",
    "................",
]
PALETTE = {".": (0, 0, 170), "R": (170, 0, 0), "B": (170, 85, 0), "Y": (255, 255, 85),
           "C": (85, 255, 255)}
SIZES = (192, 512)


def svg():
    runs = []
    for y, row in enumerate(PICTURE):
        x = 0
        while x < len(row):
            end = x
            while end < len(row) and row[end] == row[x]:
                end += 1
            if row[x] != ".":
                r, g, b = PALETTE[row[x]]
                runs.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" '
                            f'fill="#{r:02x}{g:02x}{b:02x}"/>')
            x = end
    r, g, b = PALETTE["."]
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16" '
            'shape-rendering="crispEdges">'
            f'<rect width="16" height="16" fill="#{r:02x}{g:02x}{b:02x}"/>'
            + "".join(runs) + "</svg>\n")


def png(size):
    scale = size // 16
    lines = []
    for y in range(size):
        row = PICTURE[min(y // scale, 15)]
        line = bytearray(b"\0")
        for x in range(size):
            line += bytes(PALETTE[row[min(x // scale, 15)]])
        lines.append(bytes(line))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(lines), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    with open(os.path.join(out, "icon.svg"), "w", encoding="ascii") as f:
        f.write(svg())
    for size in SIZES:
        with open(os.path.join(out, f"icon-{size}.png"), "wb") as f:
            f.write(png(size))


if __name__ == "__main__":
    main()
