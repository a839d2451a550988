#!/usr/bin/env python3
"""Writes the seed corpus of the profile_stream fuzz target: two tiny profile
streams (big- and little-endian) and bare RGBTables / gain table map values.

Usage: make_profile_stream_seeds.py fuzz/corpus/fuzz_profile_stream"""
import struct, sys
d = sys.argv[1]
def ifd(entries, big):
    e = '>' if big else '<'
    head = (b'MM' if big else b'II') + struct.pack(e+'HI', 0x4352, 8)
    n = len(entries)
    body = struct.pack(e+'H', n)
    extra_off = 8 + 2 + 12*n + 4
    tail = b''
    for code, typ, count, value in entries:
        body += struct.pack(e+'HHI', code, typ, count)
        if len(value) <= 4:
            body += value.ljust(4, b'\0')
        else:
            body += struct.pack(e+'I', extra_off + len(tail)); tail += value
    return head + body + struct.pack(e+'I', 0) + tail
cm = struct.pack('>18i', *sum([[v, 10000] for v in [10000,0,0,0,10000,0,0,0,10000]], []))
open(d+'/profile_big', 'wb').write(ifd([(50721, 10, 9, cm), (50936, 2, 4, b'Std\0'),
    (52551, 7, 8, struct.pack('>HHf', 1, 1, 1.5))], True))
rgb = struct.pack('<II', 1, 1) + struct.pack('<H', 1) + b'a' + bytes([2, 0, 1, 0, 0]) + bytes([0x80]*24)
gain = struct.pack('<II4dI5fIfff', 1, 1, 1, 1, 0, 0, 2, 1, 0, 0, 0, 0, 0, 1.0, 0.5, 2.0) + bytes([0, 255])
open(d+'/profile_tables', 'wb').write(ifd([(52543, 7, len(rgb), rgb), (52544, 7, len(gain), gain)], False))
open(d+'/rgb_tables_le', 'wb').write(rgb)
open(d+'/gain_map_v2_le', 'wb').write(gain)
