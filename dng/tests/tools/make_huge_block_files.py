#!/usr/bin/env python3
"""Writes raw files whose XMP, private-data or IPTC tag claims a block of
nearly 4 GB while the file is a few kilobytes long.

Each file is cfa_plain.dng with one extra tag in IFD 0: the first directory
is copied to the end of the file with the new entry inserted in tag order,
and the header is pointed at the copy. The readers must refuse such a block
before they ask for memory.

Usage: make_huge_block_files.py <source dir of the repository>
"""

import os
import struct
import sys

# (file name, tag, TIFF type, count, value offset)
CASES = [
    ("huge_xmp.dng", 700, 1, 0xFFFFFFF0, 8),
    ("huge_private.dng", 50740, 1, 0xFFFFFFF0, 8),
    ("huge_iptc.dng", 33723, 7, 0xFFFFFFF0, 8),
    # The count fits, the offset puts the block past the end of the file.
    ("far_xmp.dng", 700, 1, 64, 0x7FFFFFF0),
]


def with_extra_tag(data, tag, type_, count, value):
    assert data[:4] == b"II*\0"
    ifd0 = struct.unpack_from("<I", data, 4)[0]
    n = struct.unpack_from("<H", data, ifd0)[0]
    entries = [data[ifd0 + 2 + 12 * i: ifd0 + 14 + 12 * i] for i in range(n)]
    next_ifd = data[ifd0 + 2 + 12 * n: ifd0 + 6 + 12 * n]
    entries.append(struct.pack("<HHII", tag, type_, count, value))
    entries.sort(key=lambda e: struct.unpack_from("<H", e)[0])
    out = bytearray(data)
    if len(out) % 2:
        out += b"\0"
    start = len(out)
    out += struct.pack("<H", len(entries)) + b"".join(entries) + next_ifd
    struct.pack_into("<I", out, 4, start)
    return bytes(out)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    src = os.path.join(root, "dng/tests/data/negative/cfa_plain.dng")
    with open(src, "rb") as f:
        data = f.read()
    for name, tag, type_, count, value in CASES:
        patched = with_extra_tag(data, tag, type_, count, value)
        for folder in ("dng/tests/data/negative", "fuzz/corpus/fuzz_negative_read"):
            with open(os.path.join(root, folder, name), "wb") as f:
                f.write(patched)


if __name__ == "__main__":
    main()
