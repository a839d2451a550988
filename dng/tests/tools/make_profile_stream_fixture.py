#!/usr/bin/env python3
"""Writes the profile stream fixtures read by dng_camera_profile_stream_test.

The streams are laid out here, independently of the C++ writer, so that a
reader fault cannot be mirrored by a matching writer fault. The values below
are repeated as expectations in the test; change both together.

Usage: make_profile_stream_fixture.py dng/tests/data/profiles"""
import struct, sys

ASCII, SHORT, LONG, UNDEFINED, SRATIONAL, FLOAT, BYTE = 2, 3, 4, 7, 10, 11, 1
SIZE = {BYTE: 1, ASCII: 1, SHORT: 2, LONG: 4, UNDEFINED: 1, SRATIONAL: 8, FLOAT: 4}


def stream(big, entries):
    """entries: (code, type, count, packer) where packer(e) gives the value
    bytes for the struct byte-order prefix e. Entries go out sorted by code;
    values over 4 bytes follow the directory, each at an even offset."""
    e = '>' if big else '<'
    entries = sorted(entries, key=lambda x: x[0])
    n = len(entries)
    out = (b'MM' if big else b'II') + struct.pack(e + 'HI', 0x4352, 8) + struct.pack(e + 'H', n)
    tail, tail_start = b'', 8 + 2 + 12 * n + 4
    for code, typ, count, packer in entries:
        value = packer(e)
        assert len(value) == count * SIZE[typ], code
        out += struct.pack(e + 'HHI', code, typ, count)
        if len(value) <= 4:
            out += value.ljust(4, b'\0')
        else:
            out += struct.pack(e + 'I', tail_start + len(tail))
            tail += value + (b'\0' if len(value) % 2 else b'')
    return out + struct.pack(e + 'I', 0) + tail


def text(s):
    return lambda e: s


def shorts(*v):
    return lambda e: struct.pack(e + '%dH' % len(v), *v)


def longs(*v):
    return lambda e: struct.pack(e + '%dI' % len(v), *v)


def floats(v):
    return lambda e: struct.pack(e + '%df' % len(v), *v)


def srationals(v, d=10000):
    return lambda e: b''.join(struct.pack(e + 'iI', n, d) for n in v)


def illuminant_xy(xn, yn, d):
    return lambda e: struct.pack(e + 'H4I', 0, xn, d, yn, d)


def ramp(count, step):
    return [round(i * step, 4) for i in range(count)]


# Two-illuminant profile, big-endian. Counts: hue/sat map 1 is 6 x 2 x 1 x 3
# (full), map 2 6 x 1 x 1 x 3 (saturation 0 row omitted).
cm1 = [6000, -1000, -500, -4000, 12000, 2000, -500, 1500, 5500]
cm2 = [8000, -2000, -1000, -4500, 12500, 1500, -1000, 2000, 7000]
fm1 = [7000, 2000, 500, 3000, 7000, 0, 0, -1000, 8000]
std = stream(True, [
    (50708, ASCII, 20, text(b'Fixture Camera One \0')),
    (50936, ASCII, 17, text(b'Fixture Standard\0')),
    (50942, ASCII, 4, text(b'CC0\0')),
    (50778, SHORT, 1, shorts(17)),
    (50779, SHORT, 1, shorts(21)),
    (50721, SRATIONAL, 9, srationals(cm1)),
    (50722, SRATIONAL, 9, srationals(cm2)),
    (50964, SRATIONAL, 9, srationals(fm1)),
    (50941, LONG, 1, longs(3)),
    (50937, LONG, 3, longs(6, 2, 1)),
    (50938, FLOAT, 36, floats(ramp(36, 0.25))),
    (50939, FLOAT, 18, floats(ramp(18, -0.5))),
    (50940, FLOAT, 6, floats([0.0, 0.0, 0.5, 0.625, 1.0, 1.0])),
    (51109, SRATIONAL, 1, srationals([-50], 100)),
    (51110, LONG, 1, longs(1)),
    (52551, UNDEFINED, 8, lambda e: struct.pack(e + 'HHf', 1, 1, 4.0)),
])

# Three-illuminant profile, little-endian, the third a custom white given as
# illuminant data; names stored as BYTE; a 2-value map size (value divisions
# 1) and a 3-D look table.
cm3 = [9000, -3000, -1500, -5000, 13000, 1000, -1500, 2500, 8500]
triple = stream(False, [
    (50936, BYTE, 7, text(b'Triple\0')),
    (52552, ASCII, 9, text(b'Fixtures\0')),
    (50778, SHORT, 1, shorts(17)),
    (50779, SHORT, 1, shorts(21)),
    (52529, SHORT, 1, shorts(255)),
    (52535, UNDEFINED, 18, illuminant_xy(3100, 3300, 10000)),
    (50721, SRATIONAL, 9, srationals(cm1)),
    (50722, SRATIONAL, 9, srationals(cm2)),
    (52531, SRATIONAL, 9, srationals(cm3)),
    (50937, LONG, 2, longs(8, 4)),
    (50938, FLOAT, 96, floats(ramp(96, 0.125))),
    (52537, FLOAT, 96, floats(ramp(96, 0.0625))),
    (51107, LONG, 1, longs(1)),
    (50981, LONG, 3, longs(4, 4, 2)),
    (50982, FLOAT, 96, floats(ramp(96, 0.5))),
    (51108, LONG, 1, longs(1)),
    (50940, FLOAT, 4, floats([0.0, 0.0, 1.0, 1.0])),
])

d = sys.argv[1]
open(d + '/two_illuminants_be.dcp', 'wb').write(std)
open(d + '/three_illuminants_le.dcp', 'wb').write(triple)
