#!/usr/bin/env python3
"""Makes the small artificial PCX files in corpus/ and bad/ (run: python3 make_files.py).
Each entry below is the recipe of one file."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(bits, planes, width, height, bpl, palette16=b"", manufacturer=10, xmin=0, ymin=0):
    h = struct.pack("<BBBBHHHHHH", manufacturer, 5, 1, bits, xmin, ymin, xmin + width - 1, ymin + height - 1, 72, 72)
    h += palette16.ljust(48, b"\0")[:48] + b"\0" + bytes([planes]) + struct.pack("<HH", bpl, 1)
    return h.ljust(128, b"\0")


def vga(seed=0):
    return b"\x0c" + bytes((i * 7 + seed + c * 85) & 255 for i in range(256) for c in range(3))


EGA = bytes(v for i in range(16) for v in (i * 16, 255 - i * 16, (i * 40) & 255))

FILES = {
    # 8 x 4, 256 colours: runs, literals, a run cut at a line end, a 0xC0 run, VGA palette.
    "corpus/256_runs.pcx": header(8, 1, 8, 4, 8) + bytes([0xC8, 5, 1, 2, 3, 4, 5, 6, 7, 8, 0xCA, 9, 0xC0, 0x33, 0xC1, 0xC5, 1, 2, 3, 4, 5, 6, 7]) + vga(),
    # 5 x 3, bytes per line 6 (filler byte per line), VGA palette.
    "corpus/256_odd_width.pcx": header(8, 1, 5, 3, 6) + bytes([1, 2, 3, 4, 5, 0, 0xC6, 200, 10, 20, 30, 40, 50, 0]) + vga(3),
    # 4 x 2, 256 colours, no palette marker.
    "corpus/256_no_marker.pcx": header(8, 1, 4, 2, 4) + bytes([0xC4, 1, 0xC4, 2]),
    # 10 x 2, 16 colours, 2 bytes per plane line (6 filler bits), header palette.
    "corpus/16_planes.pcx": header(1, 4, 10, 2, 2, EGA) + bytes([0xAA, 0xC1, 0xFF, 0xCC, 0x3F, 0xF0 & 0x7F, 0x0F, 0x01, 0x80]) + bytes([0xC8, 0x55]),
    # 1 x 1, 16 colours.
    "corpus/16_one_pixel.pcx": header(1, 4, 1, 1, 2, EGA) + bytes([0xC8, 0x80]),
    # Truncated in the middle of the second line.
    "corpus/256_truncated.pcx": header(8, 1, 6, 4, 6) + bytes([1, 2, 3, 4, 5, 6, 0xC3]),
    # 24-bit (8 bits, 3 planes): refused.
    "corpus/refuse_24bit.pcx": header(8, 3, 2, 2, 2) + bytes(12),
    # 65535 x 65535 pixels from 130 bytes.
    "bad/huge_dimensions.pcx": header(8, 1, 65535, 65535, 65535) + bytes([0xFF, 1]),
    # Xmin 10, Xmax 9.
    "bad/xmax_below_xmin.pcx": header(8, 1, 0, 4, 4, xmin=10) + bytes(16),
    # 40 bytes: shorter than the header.
    "bad/short_header.pcx": header(8, 1, 4, 4, 4)[:40],
    # Manufacturer byte 5.
    "bad/not_manufacturer_ten.pcx": header(8, 1, 4, 4, 4, manufacturer=5) + bytes(16),
}

for name, data in FILES.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
