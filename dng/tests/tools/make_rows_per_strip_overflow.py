#!/usr/bin/env python3
"""Writes grey_strips_rows_huge.tif: grey_strips_none.tif with RowsPerStrip
set to 2^31 + 1, as some writers store "all rows in one strip" for a
single-strip image. Readers treat a RowsPerStrip beyond the image length as
the image length.

Usage: make_rows_per_strip_overflow.py <source dir of the repository>
"""

import os
import struct
import sys


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    src = os.path.join(root, "dng/tests/data/read_image/grey_strips_none.tif")
    data = bytearray(open(src, "rb").read())
    order = "<" if data[:2] == b"II" else ">"
    ifd = struct.unpack_from(order + "I", data, 4)[0]
    n = struct.unpack_from(order + "H", data, ifd)[0]
    for i in range(n):
        at = ifd + 2 + 12 * i
        tag, type_, count = struct.unpack_from(order + "HHI", data, at)
        if tag == 278:
            struct.pack_into(order + "HHII", data, at, 278, 4, 1, 0x80000001)
            break
    else:
        raise SystemExit("no RowsPerStrip")
    for folder in ("dng/tests/data/read_image", "fuzz/corpus/fuzz_read_image"):
        with open(os.path.join(root, folder, "grey_strips_rows_huge.tif"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
