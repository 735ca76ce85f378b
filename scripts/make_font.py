#!/usr/bin/env python3
"""Writes the page's font: 256 glyphs of 8x16 pixels, one byte a row, in
code page 437 order, taken from a PSF console font with a Unicode table.

usage: make_font.py [-v] CP437_CPP OUT PSF_GZ [PSF_GZ ...]
CP437_CPP is the game's code page table (its kGlyphs array gives each code's
code point), so the page draws exactly the glyphs the terminal shows. Each
glyph comes from the first font that has it; -v lists the codes none has.
"""
import gzip
import re
import sys


def code_points(cpp_path):
    text = open(cpp_path, encoding="utf-8").read()
    body = text[text.index("kGlyphs"):]
    body = body[body.index("{") + 1:body.index("};")]
    points = [int(h, 16) for h in re.findall(r"0x([0-9A-Fa-f]{4})", body)]
    if len(points) != 256:
        sys.exit(f"make_font: {len(points)} code points in {cpp_path}, not 256")
    return points


def psf_glyphs(psf_path):
    data = gzip.open(psf_path).read()
    if data[:2] == b"\x36\x04":  # PSF1
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        width, size, start = 8, height, 4
        glyphs = [data[start + i * size:start + (i + 1) * size] for i in range(count)]
        table, unicode_map = data[start + count * size:], {}
        if mode & 2:
            pos = 0
            for i in range(count):
                while True:
                    value = table[pos] | table[pos + 1] << 8
                    pos += 2
                    if value == 0xFFFF:
                        break
                    if value != 0xFFFE:
                        unicode_map.setdefault(value, i)
        return width, height, glyphs, unicode_map
    if data[:4] == b"\x72\xb5\x4a\x86":  # PSF2
        header = [int.from_bytes(data[i:i + 4], "little") for i in range(0, 32, 4)]
        _, _, start, flags, count, size, height, width = header
        glyphs = [data[start + i * size:start + (i + 1) * size] for i in range(count)]
        table, unicode_map, pos = data[start + count * size:], {}, 0
        if flags & 1:
            for i in range(count):
                while table[pos] != 0xFF:
                    if table[pos] == 0xFE:
                        pos += 1
                        continue
                    lead = table[pos]
                    length = 1 if lead < 0x80 else 2 if lead < 0xE0 else 3 if lead < 0xF0 else 4
                    unicode_map.setdefault(ord(table[pos:pos + length].decode("utf-8")), i)
                    pos += length
                pos += 1
        return width, height, glyphs, unicode_map
    sys.exit(f"make_font: {psf_path} is not a PSF font")


def main():
    args = [a for a in sys.argv[1:] if a != "-v"]
    if len(args) < 3:
        sys.exit(__doc__)
    points = code_points(args[0])
    fonts = []
    for path in args[2:]:
        width, height, glyphs, unicode_map = psf_glyphs(path)
        if width != 8 or height != 16:
            sys.exit(f"make_font: {path} is {width}x{height}, not 8x16")
        fonts.append((glyphs, unicode_map))
    out, missing = bytearray(), []
    for code, point in enumerate(points):
        found = next((g[m[point]] for g, m in fonts if point in m), None)
        if found is None:
            missing.append(f"{code:02X}:U+{point:04X}")
            found = bytes(16)
        out += found
    # The game never shows these (symbols of control codes); they draw blank.
    if missing and "-v" in sys.argv:
        print("make_font: no glyph for " + " ".join(missing), file=sys.stderr)
    open(args[1], "wb").write(out)


main()
