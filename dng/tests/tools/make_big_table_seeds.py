#!/usr/bin/env python3
"""Writes the seed corpus of the big_table fuzz target with Python's own zlib:
compressed binary forms of a look table and of 3-D and 1-D RGB tables, and
the text form of the look table.

Usage: make_big_table_seeds.py fuzz/corpus/fuzz_big_table"""
import struct
import sys
import zlib

ALPHABET = ("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
            ".-:+=^!/*?`'|()[]{}@%$#")


def packed(content):
    return struct.pack('<I', len(content)) + zlib.compress(content)


def text(data):
    out = []
    for i in range(0, len(data), 4):
        group = data[i:i + 4]
        value = int.from_bytes(group.ljust(4, b'\0'), 'little')
        digits = 5 if len(group) == 4 else len(group) + 1
        for _ in range(digits):
            out.append(ALPHABET[value % 85])
            value //= 85
    return ''.join(out).encode()


def nominal(d):
    return [(i * 65535 + d // 2) // (d - 1) if 0 < i < d - 1 else (0 if i == 0 else 65535)
            for i in range(d)]


def look_table():
    cells = b''.join(struct.pack('<3f', float(i), 1.0, 1.0) for i in range(4))
    return (struct.pack('<5I', 0, 2, 2, 2, 1) + cells + struct.pack('<I', 1) +
            struct.pack('<2d', 0.5, 1.5))


def rgb_table(dims, d, flags):
    body = b''
    count = d ** 3 if dims == 3 else d
    for n in range(count):
        body += struct.pack('<3H', (n * 7) & 0xFFFF, (n * 3) & 0xFFFF, n & 0xFFFF)
    tail = struct.pack('<3I2d', 0, 1, 0, 0.0, 2.0)
    if flags:
        tail += struct.pack('<I', flags)
    return struct.pack('<4I', 1, 1, dims, d) + body + tail


def main(folder):
    seeds = {
        'look_binary': packed(look_table()),
        'look_text': text(packed(look_table())),
        'rgb_binary': packed(rgb_table(3, 2, 1)),
        'rgb_1d_binary': packed(rgb_table(1, 3, 0)),
    }
    for name, data in seeds.items():
        with open(f'{folder}/{name}', 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main(sys.argv[1])
