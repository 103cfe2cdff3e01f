#!/usr/bin/env python3
"""Makes the small artificial TIFF files in corpus/ and bad/ (run: python3 make_files.py).
Each entry below is the recipe of one file."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SHORT, LONG, RATIONAL = 3, 4, 5


def tiff(pages, order="<", loop_to=None, first_offset=None):
    """pages: list of (entries, blobs); entries are (tag, type, count, value_or_blob_name).
    Blobs are written first, then each directory; loop_to makes the last page point back."""
    out = bytearray(b"II" if order == "<" else b"MM") + struct.pack(order + "HI", 42, 0)
    ifds = []
    for entries, blobs in pages:
        where = {}
        for name, data in blobs.items():
            where[name] = len(out)
            out += data
        if len(out) % 2:
            out += b"\0"
        ifds.append(len(out))
        out += struct.pack(order + "H", len(entries))
        for tag, typ, count, value in sorted(entries, key=lambda e: e[0]):
            if isinstance(value, str):
                field = struct.pack(order + "I", where[value])
            elif typ == SHORT and count == 1:
                field = struct.pack(order + "HH", value, 0)
            else:
                field = struct.pack(order + "I", value)
            out += struct.pack(order + "HHI", tag, typ, count) + field
        out += struct.pack(order + "I", 0)
    struct.pack_into(order + "I", out, 4, ifds[0] if first_offset is None else first_offset)
    for i in range(len(ifds) - 1):
        count = struct.unpack_from(order + "H", out, ifds[i])[0]
        struct.pack_into(order + "I", out, ifds[i] + 2 + 12 * count, ifds[i + 1])
    if loop_to is not None:
        count = struct.unpack_from(order + "H", out, ifds[-1])[0]
        struct.pack_into(order + "I", out, ifds[-1] + 2 + 12 * count, ifds[loop_to])
    return bytes(out)


def page(width, height, photometric, bits, pixels, extra=(), blobs=None, order="<"):
    blobs = dict(blobs or {})
    blobs["pixels"] = pixels
    entries = [(256, SHORT, 1, width), (257, SHORT, 1, height), (259, SHORT, 1, 1), (262, SHORT, 1, photometric),
               (273, LONG, 1, "pixels"), (279, LONG, 1, len(pixels))]
    if bits is not None:
        entries.append((258, SHORT, 1, bits))
    entries += list(extra)
    return entries, blobs


def shorts(order, values):
    return struct.pack(order + "%dH" % len(values), *values)


GREY = bytes(range(0, 240, 10))  # 6 x 4, 8 bits
FILES = {
    # 6 x 4 8-bit BlackIsZero, little-endian, one strip.
    "corpus/grey8_le.tif": tiff([page(6, 4, 1, 8, GREY)]),
    # The same big-endian.
    "corpus/grey8_be.tif": tiff([page(6, 4, 1, 8, GREY, order=">")], order=">"),
    # 10 x 3 bilevel WhiteIsZero, no BitsPerSample.
    "corpus/bilevel_wiz.tif": tiff([page(10, 3, 0, None, bytes([0xA5, 0xC0, 0x0F, 0x40, 0xFF, 0xC0]))]),
    # 5 x 2 4-bit grey, odd width (3-byte rows).
    "corpus/grey4_odd.tif": tiff([page(5, 2, 1, 4, bytes([0x01, 0x23, 0x40, 0x56, 0x78, 0x90]))]),
    # 4 x 2 8-bit palette with a 256-entry colour map.
    "corpus/palette8.tif": tiff([page(4, 2, 3, 8, bytes([0, 1, 2, 3, 252, 253, 254, 255]),
                                      extra=[(320, SHORT, 768, "map")],
                                      blobs={"map": shorts("<", [i * 257 for i in range(256)] * 3)})]),
    # 3 x 4 RGB big-endian: three strips of one 9-byte row plus 3 filler bytes (no fourth row), SHORT strip arrays, BitsPerSample 8,8,8.
    "corpus/rgb_strips_be.tif": tiff([([(256, SHORT, 1, 3), (257, SHORT, 1, 4), (258, SHORT, 3, "bps"), (259, SHORT, 1, 1),
                                        (262, SHORT, 1, 2), (273, SHORT, 3, "offsets"), (278, SHORT, 1, 1),
                                        (279, SHORT, 3, "counts")],
                                       {"s0": bytes(range(9)) + bytes(3), "s1": bytes(range(9, 18)) + bytes(3),
                                        "s2": bytes(range(18, 27)) + bytes(3), "bps": shorts(">", [8, 8, 8]),
                                        "offsets": shorts(">", [8, 20, 32]), "counts": shorts(">", [12, 12, 12])})],
                                     order=">"),
    # Two pages, 2 x 2 then 3 x 1.
    "corpus/two_pages.tif": tiff([page(2, 2, 1, 8, bytes([1, 2, 3, 4])), page(3, 1, 1, 8, bytes([5, 6, 7]))]),
    # Two pages whose chain points back at the first: read once each, no hang.
    "corpus/ifd_loop.tif": tiff([page(2, 2, 1, 8, bytes([1, 2, 3, 4])), page(3, 1, 1, 8, bytes([5, 6, 7]))], loop_to=0),
    # LZW-compressed RGB page: refused with the compressed-image message.
    "corpus/compressed_rgb.tif": tiff([([(256, SHORT, 1, 1), (257, SHORT, 1, 1), (258, SHORT, 1, 8), (259, SHORT, 1, 5),
                                        (262, SHORT, 1, 2), (273, LONG, 1, 8), (279, LONG, 1, 3)], {})]),
    # Strip of 65536 bytes at offset 8 in a file of ~100 bytes.
    "bad/strip_past_end.tif": tiff([([(256, SHORT, 1, 256), (257, SHORT, 1, 256), (258, SHORT, 1, 8), (259, SHORT, 1, 1),
                                     (262, SHORT, 1, 1), (273, LONG, 1, 8), (279, LONG, 1, 65536)], {})]),
    # Colour map of 768 SHORTs at offset 0xFFFFFF00.
    "bad/colormap_past_end.tif": tiff([page(1, 1, 3, 8, b"\0", extra=[(320, SHORT, 768, 0xFFFFFF00)])]),
    # 65535 x 65535 RGB claimed in a tiny file.
    "bad/huge_dimensions.tif": tiff([page(65535, 65535, 2, 8, bytes(3))]),
    # RGB BitsPerSample array (3 SHORTs) at offset 0xFFFFFFF0.
    "bad/bits_per_sample_wild_offset.tif": tiff([([(256, SHORT, 1, 1), (257, SHORT, 1, 1), (258, SHORT, 3, 0xFFFFFFF0),
                                                  (259, SHORT, 1, 1), (262, SHORT, 1, 2), (273, LONG, 1, 8),
                                                  (279, LONG, 1, 3)], {})]),
    # ImageWidth 0.
    "bad/zero_width.tif": tiff([page(0, 4, 1, 8, bytes(4))]),
    # Strip tables of a million LONGs at offsets past the end.
    "bad/strip_table_past_end.tif": tiff([([(256, SHORT, 1, 2), (257, SHORT, 1, 2), (258, SHORT, 1, 8), (259, SHORT, 1, 1),
                                           (262, SHORT, 1, 1), (273, LONG, 1000000, 64), (279, LONG, 1000000, 128)], {})]),
    # "II" then 43 (BigTIFF): not a valid TIFF file here.
    "bad/bigtiff_header.tif": b"II+\0\x08\0\0\0\0\0\0\0\0\0\0\0",
}

for name, data in FILES.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
