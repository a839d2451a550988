#!/usr/bin/env python3
"""Makes the small CFA raw files the negative reading tests load.

Each file is a little-endian classic TIFF written here with the standard
library only: IFD 0 is the raw image (32 x 32, RGGB 2 x 2 pattern, 16-bit,
16 x 16 tiles), with a black level, a white level, two colour matrices and an
as-shot neutral. Lossless JPEG tiles come from the independent encoder in
t81_lossless_encoder.py. Beside every file the script writes <name>.raw, the
samples as written (uint16 little-endian, row-major), which the tests compare
stage 1 against.

Files:
  cfa_plain.dng     uncompressed tiles
  cfa_ljpeg.dng     the same samples in lossless JPEG tiles
  cfa_flat.dng      every colour constant (R 5000, G 9000, B 3000)
  cfa_opcodes.dng   cfa_plain plus one MapPolynomial in each opcode list
  cfa_truncated.dng cfa_plain cut inside its last tile

Usage: make_negative_fixtures.py OUTPUT_DIR
"""

import os
import random
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import t81_lossless_encoder as t81  # noqa: E402

BYTE, ASCII, SHORT, LONG, RATIONAL, UNDEFINED, SRATIONAL = 1, 2, 3, 4, 5, 7, 10
TYPE_SIZE = {BYTE: 1, ASCII: 1, SHORT: 2, LONG: 4, RATIONAL: 8, UNDEFINED: 1, SRATIONAL: 8}

WIDTH = HEIGHT = 32
TILE = 16
BLACK = 1000
WHITE = 15000
# RGGB: colour key per (row % 2, col % 2).
PATTERN = [[0, 1], [1, 2]]

MATRIX1 = [(1200, 1000), (-300, 1000), (-100, 1000),
           (-400, 1000), (1300, 1000), (100, 1000),
           (-50, 1000), (200, 1000), (600, 1000)]
MATRIX2 = [(1000, 1000), (-200, 1000), (-50, 1000),
           (-350, 1000), (1250, 1000), (120, 1000),
           (-60, 1000), (250, 1000), (700, 1000)]


def pack_values(type_, values):
    if isinstance(values, (bytes, bytearray)):
        return bytes(values)
    if type_ in (RATIONAL, SRATIONAL):
        f = "<II" if type_ == RATIONAL else "<ii"
        return b"".join(struct.pack(f, n, d) for n, d in values)
    f = {BYTE: "<B", SHORT: "<H", LONG: "<I"}[type_]
    return b"".join(struct.pack(f, v) for v in values)


def count_of(type_, values):
    if isinstance(values, (bytes, bytearray)):
        return len(values) // TYPE_SIZE[type_]
    return len(values)


def write_tiff(entries, tiles):
    """entries: (code, type, values); tile offsets and byte counts are added
    from `tiles` (list of bytes). Values come first and the tiles last, so a
    cut file loses tile data. Returns the file bytes."""
    entries = list(entries)
    entries.append((324, LONG, [0] * len(tiles)))
    entries.append((325, LONG, [len(t) for t in tiles]))
    entries.sort(key=lambda e: e[0])

    ifd_offset = 8
    ifd_size = 2 + 12 * len(entries) + 4
    data_start = ifd_offset + ifd_size

    def values_length():
        n = 0
        for _, type_, values in entries:
            raw = len(pack_values(type_, values))
            if raw > 4:
                n += raw + (raw % 2)
        return n

    tile_start = data_start + values_length()
    tile_offsets = []
    position = tile_start
    for t in tiles:
        tile_offsets.append(position)
        position += len(t) + (len(t) % 2)
    entries = [(c, ty, tile_offsets) if c == 324 else (c, ty, v) for c, ty, v in entries]

    data = bytearray()
    directory = bytearray(struct.pack("<H", len(entries)))
    for code, type_, values in entries:
        raw = pack_values(type_, values)
        count = count_of(type_, values)
        if len(raw) <= 4:
            directory += struct.pack("<HHI", code, type_, count) + raw.ljust(4, b"\0")
        else:
            offset = data_start + len(data)
            data += raw
            if len(data) % 2:
                data += b"\0"
            directory += struct.pack("<HHII", code, type_, count, offset)
    directory += struct.pack("<I", 0)
    assert len(directory) == ifd_size
    assert data_start + len(data) == tile_start
    for t in tiles:
        data += t
        if len(t) % 2:
            data += b"\0"
    return b"II" + struct.pack("<HI", 42, ifd_offset) + bytes(directory) + bytes(data)


def map_polynomial(c0, c1):
    """One MapPolynomial opcode over the whole image, plane 0, degree 1."""
    params = struct.pack(">IIIIIIII", 0, 0, HEIGHT, WIDTH, 0, 1, 1, 1)
    params += struct.pack(">I", 1) + struct.pack(">dd", c0, c1)
    return struct.pack(">IIII", 8, 0x01030000, 0, len(params)) + params


def opcode_list(*opcodes):
    return struct.pack(">I", len(opcodes)) + b"".join(opcodes)


def cut_tiles(samples):
    tiles = []
    for ty in range(0, HEIGHT, TILE):
        for tx in range(0, WIDTH, TILE):
            tiles.append([samples[(ty + r) * WIDTH + tx + c]
                          for r in range(TILE) for c in range(TILE)])
    return tiles


def dng(samples, compression=1, extra=()):
    tiles = cut_tiles(samples)
    if compression == 1:
        data = [struct.pack("<%dH" % len(t), *t) for t in tiles]
    else:
        data = []
        for t in tiles:
            stream = t81.encode(t, TILE, TILE, 1, 16, 1, 1)
            t81.self_check(stream, t, TILE, TILE, 1, 16, 1, 1, 0)
            data.append(stream)
    entries = [
        (254, LONG, [0]),
        (256, LONG, [WIDTH]),
        (257, LONG, [HEIGHT]),
        (258, SHORT, [16]),
        (259, SHORT, [compression]),
        (262, SHORT, [32803]),
        (271, ASCII, b"Velvane\0"),
        (272, ASCII, b"Test CFA\0"),
        (274, SHORT, [1]),
        (277, SHORT, [1]),
        (284, SHORT, [1]),
        (322, LONG, [TILE]),
        (323, LONG, [TILE]),
        (33421, SHORT, [2, 2]),
        (33422, BYTE, [PATTERN[0][0], PATTERN[0][1], PATTERN[1][0], PATTERN[1][1]]),
        (50706, BYTE, [1, 4, 0, 0]),
        (50707, BYTE, [1, 1, 0, 0]),
        (50708, ASCII, b"Velvane Test CFA\0"),
        (50710, BYTE, [0, 1, 2]),
        (50711, SHORT, [1]),
        (50714, LONG, [BLACK]),
        (50717, LONG, [WHITE]),
        (50728, RATIONAL, [(500, 1000), (1000, 1000), (700, 1000)]),
        (50721, SRATIONAL, MATRIX1),
        (50722, SRATIONAL, MATRIX2),
        (50778, SHORT, [17]),
        (50779, SHORT, [21]),
    ]
    entries += list(extra)
    return write_tiff(entries, data)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(20261217)

    # Even values, so a halving polynomial at stage 1 stays exact.
    varied = [2 * rng.randrange(BLACK // 2, WHITE // 2) for _ in range(WIDTH * HEIGHT)]
    level = [5000, 9000, 3000]
    flat = [level[PATTERN[r % 2][c % 2]] for r in range(HEIGHT) for c in range(WIDTH)]

    lists = [
        (51008, UNDEFINED, opcode_list(map_polynomial(0.0, 0.5))),
        (51009, UNDEFINED, opcode_list(map_polynomial(0.25, 0.5))),
        (51022, UNDEFINED, opcode_list(map_polynomial(0.0, 0.5))),
    ]

    files = {
        "cfa_plain": (dng(varied), varied),
        "cfa_ljpeg": (dng(varied, compression=7), varied),
        "cfa_flat": (dng(flat), flat),
        "cfa_opcodes": (dng(varied, extra=lists), varied),
    }
    plain = files["cfa_plain"][0]
    files["cfa_truncated"] = (plain[:len(plain) - 700], None)

    for name, (data, samples) in files.items():
        with open(os.path.join(out, name + ".dng"), "wb") as f:
            f.write(data)
        if samples is not None and name in ("cfa_plain", "cfa_flat"):
            with open(os.path.join(out, name + ".raw"), "wb") as f:
                f.write(struct.pack("<%dH" % len(samples), *samples))


if __name__ == "__main__":
    main()
