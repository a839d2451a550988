#!/usr/bin/env python3
"""Writes the small TIFF/DNG files used by the in-place metadata update tests.

Each file: a 4x4 8-bit grey image in one strip, IFD 0 with metadata tags, an
EXIF directory (and in some a GPS directory), a private tag with out-of-line
data, and a second IFD with its own strip (a thumbnail) that must never move.

Usage: make_update_fixtures.py OUTPUT_DIR
"""

import hashlib
import os
import struct
import sys

BYTE, ASCII, SHORT, LONG, RATIONAL, UNDEFINED, LONG8 = 1, 2, 3, 4, 5, 7, 16
SIZES = {BYTE: 1, ASCII: 1, SHORT: 2, LONG: 4, RATIONAL: 8, UNDEFINED: 1, LONG8: 8}


# The wrapper element is another program's (reading accepts an xmpmeta
# element in any namespace); its URI has the length of ours, so the files
# keep their layout.
FOREIGN_META_NS = "urn:other:meta"

# The image-resource signature is a format identifier that a build may
# replace (platform/vv_format_identifiers.h); the files carry this
# placeholder and the tests stamp the configured signature over it.
RESOURCE_SIGNATURE_PLACEHOLDER = b"@IR@"


def xmp_packet(title, pad):
    body = (
        '<x:xmpmeta xmlns:x="' + FOREIGN_META_NS + '">'
        '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
        '<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">'
        '<dc:title><rdf:Alt><rdf:li xml:lang="x-default">' + title + '</rdf:li></rdf:Alt></dc:title>'
        "</rdf:Description></rdf:RDF></x:xmpmeta>"
    )
    return (body + " " * pad).encode()


def iptc_block():
    # Record 2: version, then a by-line; padded to a multiple of 4.
    data = b"\x1c\x02\x00\x00\x02\x00\x04" + b"\x1c\x02\x50\x00\x0aOld Writer"
    return data + b"\x00" * (-len(data) % 4)


def image_resources(digest):
    out = b""
    # An unrelated resource first, so the walk has to step over it.
    out += RESOURCE_SIGNATURE_PLACEHOLDER + struct.pack(">H", 1028) + b"\x00\x00" + struct.pack(">I", 3) + b"abc\x00"
    out += RESOURCE_SIGNATURE_PLACEHOLDER + struct.pack(">H", 1061) + b"\x00\x00" + struct.pack(">I", 16) + digest
    return out


class Builder:
    def __init__(self, order, big):
        self.e = "<" if order == "II" else ">"
        self.order = order
        self.big = big
        self.buf = bytearray()

    def pos(self):
        return len(self.buf)

    def align(self):
        if len(self.buf) & 1:
            self.buf += b"\x00"

    def put(self, data):
        self.align()
        at = self.pos()
        self.buf += data
        return at

    def pack_values(self, typ, values):
        fmt = {BYTE: "B", ASCII: "B", UNDEFINED: "B", SHORT: "H", LONG: "I", LONG8: "Q"}
        if typ == RATIONAL:
            return b"".join(struct.pack(self.e + "II", n, d) for n, d in values)
        return b"".join(struct.pack(self.e + fmt[typ], v) for v in values)

    def directory(self, entries, next_offset=0):
        """entries: list of (code, type, values-bytes-or-list). Returns offset."""
        inline = 8 if self.big else 4
        prepared = []
        for code, typ, values in entries:
            if isinstance(values, (bytes, bytearray)):
                raw, count = bytes(values), len(values) // SIZES[typ] if typ != RATIONAL else len(values) // 8
            else:
                raw, count = self.pack_values(typ, values), len(values)
            if len(raw) > inline:
                prepared.append((code, typ, count, None, self.put(raw)))
            else:
                prepared.append((code, typ, count, raw.ljust(inline, b"\x00"), None))
        self.align()
        at = self.pos()
        self.buf += struct.pack(self.e + ("Q" if self.big else "H"), len(prepared))
        for code, typ, count, raw, offset in sorted(prepared, key=lambda p: p[0]):
            self.buf += struct.pack(self.e + "HH", code, typ)
            self.buf += struct.pack(self.e + ("Q" if self.big else "I"), count)
            if raw is not None:
                self.buf += raw
            else:
                self.buf += struct.pack(self.e + ("Q" if self.big else "I"), offset)
        self.buf += struct.pack(self.e + ("Q" if self.big else "I"), next_offset)
        return at

    def patch_offset(self, at, value):
        struct.pack_into(self.e + ("Q" if self.big else "I"), self.buf, at, value)


def build(order, big, dng, with_gps, with_iptc, with_resources):
    b = Builder(order, big)
    b.buf += order.encode()
    if big:
        b.buf += struct.pack(b.e + "HHHQ", 43, 8, 0, 0)
        header_link = 8
    else:
        b.buf += struct.pack(b.e + "HI", 42, 0)
        header_link = 4
    pixels = bytes(range(16))
    strip = b.put(pixels)
    thumb = b.put(bytes([200, 100]))

    ifd1 = b.directory(
        [(256, SHORT, [2]), (257, SHORT, [1]), (258, SHORT, [8]), (259, SHORT, [1]),
         (262, SHORT, [1]), (273, LONG, [thumb]), (277, SHORT, [1]), (278, SHORT, [1]),
         (279, LONG, [2]), (254, LONG, [1])])

    exif = [(36864, UNDEFINED, b"0231"),
            (36867, ASCII, b"2024:05:06 07:08:09\x00"),
            (33434, RATIONAL, [(1, 125)]),
            (37386, RATIONAL, [(50, 1)])]
    exif_at = b.directory(exif)
    gps_at = None
    if with_gps:
        gps_at = b.directory([(0, BYTE, [2, 3, 0, 0]), (1, ASCII, b"N\x00"),
                              (2, RATIONAL, [(48, 1), (51, 1), (0, 1)])])

    ifd0 = [(256, SHORT, [4]), (257, SHORT, [4]), (258, SHORT, [8]), (259, SHORT, [1]),
            (262, SHORT, [1]), (273, LONG, [strip]), (277, SHORT, [1]), (278, SHORT, [4]),
            (279, LONG, [16]), (274, SHORT, [1]),
            (305, ASCII, b"Fixture Writer\x00"), (315, ASCII, b"Old Artist\x00"),
            (700, BYTE, xmp_packet("Old title", 400)),
            (34665, LONG8 if big else LONG, [exif_at]),
            (65000, UNDEFINED, b"private data that stays")]
    if gps_at is not None:
        ifd0.append((34853, LONG8 if big else LONG, [gps_at]))
    if dng:
        ifd0 += [(50706, BYTE, [1, 4, 0, 0]), (50707, BYTE, [1, 1, 0, 0]),
                 (50708, ASCII, b"Fixture Camera\x00"),
                 (50781, BYTE, list(hashlib.md5(b"old id").digest()))]
    if with_iptc:
        ifd0.append((33723, LONG, iptc_block()))
    if with_resources:
        ifd0.append((34377, BYTE, image_resources(hashlib.md5(iptc_block()).digest())))
    ifd0_at = b.directory(ifd0, ifd1)
    b.patch_offset(header_link, ifd0_at)
    return bytes(b.buf)


FIXTURES = {
    "tiff_ii.tif": dict(order="II", big=False, dng=False, with_gps=False, with_iptc=False, with_resources=False),
    "tiff_mm.tif": dict(order="MM", big=False, dng=False, with_gps=True, with_iptc=True, with_resources=True),
    "dng_mm.dng": dict(order="MM", big=False, dng=True, with_gps=False, with_iptc=True, with_resources=True),
    "bigtiff_ii.tif": dict(order="II", big=True, dng=False, with_gps=True, with_iptc=False, with_resources=False),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "update")
    os.makedirs(out, exist_ok=True)
    for name, args in FIXTURES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(build(**args))


if __name__ == "__main__":
    main()
