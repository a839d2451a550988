#!/usr/bin/env python3
"""Writes the seed inputs of the stream-reader fuzz target.

The target reads its first 96 bytes as a program (one opcode byte, taken
modulo 24, followed by that opcode's argument bytes) and the whole input as
the stream's data. Each seed steers the program towards one area.

Usage: make_stream_reader_seeds.py [output folder]
"""

import os
import struct
import sys

SEEDS = {
    # Every opcode once over a short mixed payload.
    "all_ops.bin": bytes(range(24)) + bytes([3, 5, 7, 11, 12, 16, 17, 18]) + b"ABC\0"
    + struct.pack(">IdI", 7, 1.5, 0xDEADBEEF),
    # Seek to 8 (opcode 13, word 8, factor 1), parse the image statistics
    # block there (opcode 19, plane-count byte 2), then two seeks to the end;
    # the block at 8 has one child: code 1, four bytes, 0.5.
    "image_stats.bin": bytes([13, 0, 8, 0, 19, 2, 22, 22]) + struct.pack(">IIIf", 1, 1, 4, 0.5),
    # Seeks past the end, byte-order flips and raw reads larger than the data.
    "seeks.bin": bytes([13, 255, 255, 9, 14, 2, 22, 0, 16, 10, 0, 21, 1, 0, 13, 0, 1, 0, 3])
    + bytes(200),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "..", "fuzz", "corpus", "fuzz_stream_readers")
    out = sys.argv[1] if len(sys.argv) > 1 else default
    os.makedirs(out, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
