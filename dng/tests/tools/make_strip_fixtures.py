#!/usr/bin/env python3
"""Makes PackBits and LZW strip fixtures with an independent encoder: the
libtiff tools (tiffcp). A small uncompressed TIFF is written here with the
standard library, recompressed by tiffcp, and each compressed strip is saved
beside the bytes it must expand to:

    <name>.strip    the compressed bytes of one strip, as tiffcp wrote them
    <name>.raw      the uncompressed bytes of that strip

Usage: make_strip_fixtures.py OUTPUT_DIR   (needs tiffcp from libtiff-tools)
"""

import os
import random
import struct
import subprocess
import sys
import tempfile


def write_tiff(path, width, height, spp, rows_per_strip, pixels):
    """Little-endian baseline TIFF, 8 bits per sample, uncompressed strips."""
    strip_bytes = width * spp * rows_per_strip
    strips = [pixels[i:i + strip_bytes] for i in range(0, len(pixels), strip_bytes)]
    entries = []
    data = bytearray()
    header_and_ifd_guess = 8
    # Lay the image data first, right after the header.
    offsets = []
    for s in strips:
        offsets.append(header_and_ifd_guess + len(data))
        data += s
        if len(data) % 2:
            data += b"\0"
    bps_offset = header_and_ifd_guess + len(data)
    data += struct.pack("<%dH" % spp, *([8] * spp))
    so_offset = header_and_ifd_guess + len(data)
    data += struct.pack("<%dI" % len(offsets), *offsets)
    sbc_offset = header_and_ifd_guess + len(data)
    data += struct.pack("<%dI" % len(strips), *[len(s) for s in strips])

    def entry(tag, typ, count, value):
        entries.append(struct.pack("<HHI", tag, typ, count) + value)

    def short(v):
        return struct.pack("<HH", v, 0)

    def long(v):
        return struct.pack("<I", v)

    entry(256, 4, 1, long(width))
    entry(257, 4, 1, long(height))
    entry(258, 3, spp, short(8) if spp == 1 else long(bps_offset))
    entry(259, 3, 1, short(1))
    entry(262, 3, 1, short(1 if spp == 1 else 2))
    entry(273, 4, len(offsets), long(offsets[0]) if len(offsets) == 1 else long(so_offset))
    entry(277, 3, 1, short(spp))
    entry(278, 4, 1, long(rows_per_strip))
    entry(279, 4, len(strips), long(len(strips[0])) if len(strips) == 1 else long(sbc_offset))
    entry(284, 3, 1, short(1))
    ifd_offset = header_and_ifd_guess + len(data)
    ifd = struct.pack("<H", len(entries)) + b"".join(entries) + struct.pack("<I", 0)
    with open(path, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", ifd_offset) + data + ifd)


def read_strips(path):
    """Returns (strip byte strings, rows per strip, width, spp) of a classic TIFF."""
    with open(path, "rb") as f:
        b = f.read()
    e = "<" if b[:2] == b"II" else ">"
    ifd = struct.unpack(e + "I", b[4:8])[0]
    n = struct.unpack(e + "H", b[ifd:ifd + 2])[0]
    tags = {}
    sizes = {1: 1, 2: 1, 3: 2, 4: 4}
    for i in range(n):
        tag, typ, count = struct.unpack(e + "HHI", b[ifd + 2 + 12 * i:ifd + 10 + 12 * i])
        raw = b[ifd + 10 + 12 * i:ifd + 14 + 12 * i]
        size = sizes[typ] * count
        if size > 4:
            raw = b[struct.unpack(e + "I", raw)[0]:][:size]
        fmt = {1: "B", 2: "B", 3: "H", 4: "I"}[typ]
        tags[tag] = struct.unpack(e + fmt * count, raw[:size])
    offs, counts = tags[273], tags[279]
    return [b[o:o + c] for o, c in zip(offs, counts)], tags[278][0], tags[256][0], tags[277][0]


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    rng = random.Random(7)
    width, height, spp, rps = 37, 23, 3, 8
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            for c in range(spp):
                if y < 8:      # long runs: what PackBits and LZW both shorten
                    pixels.append((x // 9) * 40)
                elif y < 16:   # noise: literal runs and a fast-growing LZW table
                    pixels.append(rng.randrange(256))
                else:          # a repeating pattern: long LZW strings
                    pixels.append((x * 3 + y + c) % 7)
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src.tif")
        write_tiff(src, width, height, spp, rps, bytes(pixels))
        raw_strips, _, _, _ = read_strips(src)
        for comp in ("packbits", "lzw"):
            dst = os.path.join(tmp, comp + ".tif")
            subprocess.run(["tiffcp", "-c", comp, "-r", str(rps), src, dst], check=True)
            strips, got_rps, _, _ = read_strips(dst)
            assert got_rps == rps and len(strips) == len(raw_strips)
            for i, (s, r) in enumerate(zip(strips, raw_strips)):
                name = "%s_strip%d" % (comp, i)
                with open(os.path.join(outdir, name + ".strip"), "wb") as f:
                    f.write(s)
                with open(os.path.join(outdir, name + ".raw"), "wb") as f:
                    f.write(r)


if __name__ == "__main__":
    main()
