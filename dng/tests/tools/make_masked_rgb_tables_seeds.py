#!/usr/bin/env python3
"""Writes the seed corpus of the masked_rgb_tables fuzz target: an RGBTables
block in each byte order (the header fields follow the block's order, the
samples are always little-endian).

Usage: make_masked_rgb_tables_seeds.py fuzz/corpus/fuzz_masked_rgb_tables"""
import struct, sys


def table(e, name, pixel_type, gamma, primaries, gamut):
    head = struct.pack(e + 'H', len(name)) + name + bytes([2, pixel_type, gamma, primaries, gamut])
    # 2 x 2 x 2 lattice entries of three samples each.
    values = [(i * 37) % 256 for i in range(24)]
    if pixel_type == 0:
        return head + bytes(values)
    if pixel_type == 1:
        return head + struct.pack('<24H', *[v * 257 for v in values])
    return head + struct.pack('<24f', *[v / 255.0 for v in values])


d = sys.argv[1]
# Little-endian, sequential composite, one 8-bit masked table.
open(d + '/one_table_le', 'wb').write(
    struct.pack('<II', 1, 1) + table('<', b'sky', 0, 1, 0, 0))
# Big-endian, independent composite, a 16-bit masked table and a float
# background table (empty name).
open(d + '/two_tables_be', 'wb').write(
    struct.pack('>II', 2, 0) + table('>', b'subject', 1, 2, 1, 1) + table('>', b'', 2, 0, 2, 0))
