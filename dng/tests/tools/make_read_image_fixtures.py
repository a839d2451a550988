#!/usr/bin/env python3
"""Makes TIFF fixtures for the image reader: the same pictures stored in many
layouts and compressions, each beside the samples it must read back as.

Written with the standard library: TIFFs are assembled here, lossless JPEG
tiles come from t81_lossless_encoder.py (an independent encoder), Deflate
from zlib, and LZW/PackBits from tiffcp (libtiff-tools), so no file is made
by the code under test.

    <picture>.raw          expected samples, little-endian, rows of
                           width x planes samples (uint16 or float32)
    <picture>_<form>.tif   one stored form of it

Usage: make_read_image_fixtures.py OUTPUT_DIR
"""

import math
import os
import random
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import t81_lossless_encoder as t81  # noqa: E402


def make_u16(rng, w, h, planes, maxval):
    out = []
    for y in range(h):
        for x in range(w):
            for p in range(planes):
                base = (x * 37 + y * 23 + p * 1000) % (maxval + 1)
                out.append((base + rng.randrange(64)) & maxval)
    return out


def make_f32(rng, w, h):
    # Values exactly representable as half floats, so one set serves both.
    out = []
    for y in range(h):
        for x in range(w):
            v = ((x * 7 + y * 13) % 97) / 64.0 - 0.5 + rng.randrange(8) / 1024.0
            out.append(struct.unpack("<e", struct.pack("<e", v))[0])
    return out


def sample_bytes(values, kind, endian):
    fmt = {"u16": "H", "f32": "f", "f16": "e"}[kind]
    return struct.pack(endian + "%d%s" % (len(values), fmt), *values)


def cut(samples, w, h, planes, top, left, th, tw, pad_edge):
    """The tile's samples, rows of tw pixels; outside the image by edge
    replication (tiles) or nothing (strips are cut to the image)."""
    out = []
    for y in range(top, top + th):
        if y >= h and not pad_edge:
            break
        yy = min(y, h - 1)
        for x in range(left, left + tw):
            xx = min(x, w - 1)
            for p in range(planes):
                out.append(samples[(yy * w + xx) * planes + p])
    return out


def hdiff(values, tw, planes, factor, bits):
    """Horizontal differencing with a stride of planes * factor."""
    mask = (1 << bits) - 1
    stride = planes * factor
    row_len = (tw // factor) * stride
    full = tw * planes
    out = list(values)
    for r in range(len(values) // full):
        base = r * full
        for i in range(row_len - 1, stride - 1, -1):
            out[base + i] = (values[base + i] - values[base + i - stride]) & mask
    return out


def fp_predict(values, tw, planes, factor, nbytes, endian_kind):
    """Floating-point predictor: per row, byte planes most significant first,
    then byte differences with a stride of planes * factor."""
    fmt = {2: "<e", 4: "<f"}[nbytes]
    full = tw * planes
    row_samples = (tw // factor) * planes * factor
    stride = planes * factor
    out = bytearray()
    for r in range(len(values) // full):
        row = values[r * full:(r + 1) * full]
        be = [struct.pack(fmt, v)[::-1] for v in row[:row_samples]]  # MSB first
        planes_bytes = bytearray()
        for k in range(nbytes):
            planes_bytes += bytes(b[k] for b in be)
        diffed = bytearray(planes_bytes)
        for i in range(len(diffed) - 1, stride - 1, -1):
            diffed[i] = (planes_bytes[i] - planes_bytes[i - stride]) & 0xFF
        # Samples beyond whole predictor groups stay as they were.
        tail = b"".join(struct.pack(fmt, v) for v in row[row_samples:])
        out += diffed + tail
    return bytes(out)


def write_tiff(path, endian, w, h, planes, bps, sample_format, compression, predictor,
               planar, tiled, tw, th, chunks, extra_tags=()):
    e = "<" if endian == "II" else ">"
    data = bytearray()
    offsets = []
    header = 8
    for c in chunks:
        offsets.append(header + len(data))
        data += c
        if len(data) % 2:
            data += b"\0"
    tags = []

    def out_of_line(fmt, values):
        nonlocal data
        off = header + len(data)
        data += struct.pack(e + "%d%s" % (len(values), fmt), *values)
        if len(data) % 2:
            data += b"\0"
        return off

    def tag(code, typ, values):
        fmt = {3: "H", 4: "L", 7: "B"}[typ]
        size = {3: 2, 4: 4, 7: 1}[typ] * len(values)
        if size <= 4:
            raw = struct.pack(e + "%d%s" % (len(values), fmt), *values).ljust(4, b"\0")
            tags.append((code, typ, len(values), raw))
        else:
            tags.append((code, typ, len(values), struct.pack(e + "L", out_of_line(fmt, values))))

    tag(256, 4, [w])
    tag(257, 4, [h])
    tag(258, 3, [bps] * planes)
    tag(259, 3, [compression])
    tag(262, 3, [2 if planes == 3 else 1])
    tag(277, 3, [planes])
    tag(284, 3, [planar])
    if predictor != 1:
        tag(317, 3, [predictor])
    if sample_format != 1:
        tag(339, 3, [sample_format] * planes)
    if tiled:
        tag(322, 4, [tw])
        tag(323, 4, [th])
        tag(324, 4, offsets)
        tag(325, 4, [len(c) for c in chunks])
    else:
        tag(273, 4, offsets)
        tag(278, 4, [th])
        tag(279, 4, [len(c) for c in chunks])
    for t in extra_tags:
        tag(*t)
    tags.sort()
    ifd_offset = header + len(data)
    ifd = struct.pack(e + "H", len(tags))
    for code, typ, count, raw in tags:
        ifd += struct.pack(e + "HHL", code, typ, count) + raw
    ifd += struct.pack(e + "L", 0)
    with open(path, "wb") as f:
        f.write(endian.encode() + struct.pack(e + "HL", 42, ifd_offset) + bytes(data) + ifd)


def layout(w, h, tw, th, tiled):
    if tiled:
        return [(y, x) for y in range(0, h, th) for x in range(0, w, tw)]
    return [(y, 0) for y in range(0, h, th)]


def build(out, name, samples, w, h, planes, kind, forms):
    for form in forms:
        (suffix, endian, compression, predictor, planar, tiled, tw, th, store) = form
        if not tiled:
            tw = w
        chunks = []
        plane_groups = planes if planar == 2 else 1
        inner = 1 if planar == 2 else planes
        for g in range(plane_groups):
            src = samples if planar != 2 else samples[g::planes]
            for (top, left) in layout(w, h, tw, th, tiled):
                vals = cut(src, w, h, inner, top, left, th, tw, tiled)
                rows = len(vals) // (tw * inner)
                chunks.append(store(vals, tw, rows, inner, endian))
        write_tiff(os.path.join(out, "%s_%s.tif" % (name, suffix)), endian, w, h, planes,
                   16 if kind == "u16" or "half" in suffix else 32,
                   3 if kind == "f32" else 1, compression, predictor, planar, tiled,
                   tw, th, chunks)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(20261217)

    # A 12-bit grey raw, 50 x 37 (edge tiles and a short last strip).
    w, h = 50, 37
    grey = make_u16(rng, w, h, 1, 4095)
    with open(os.path.join(out, "grey.raw"), "wb") as f:
        f.write(sample_bytes(grey, "u16", "<"))

    def raw(endian):
        return lambda v, tw, rows, n, e: sample_bytes(v, "u16", "<" if endian == "II" else ">")

    def deflate(pred_factor, endian="II"):
        def store(v, tw, rows, n, e):
            if pred_factor:
                v = hdiff(v, tw, n, pred_factor, 16)
            return zlib.compress(sample_bytes(v, "u16", "<" if endian == "II" else ">"), 9)
        return store

    def ljpeg(v, tw, rows, n, e):
        data = t81.encode(v, tw, rows, n, 16, 1, 1)
        return data

    forms = [
        ("strips_none", "II", 1, 1, 1, False, 0, 8, raw("II")),
        ("tiles_none_be", "MM", 1, 1, 1, True, 16, 16, raw("MM")),
        ("tiles_ljpeg", "II", 7, 1, 1, True, 16, 16, ljpeg),
        ("strips_ljpeg", "II", 7, 1, 1, False, 0, 8, ljpeg),
        ("tiles_deflate_p1", "II", 8, 1, 1, True, 16, 16, deflate(0)),
        ("tiles_deflate_p2", "II", 8, 2, 1, True, 16, 16, deflate(1)),
        ("tiles_deflate_p34892", "II", 8, 34892, 1, True, 16, 16, deflate(2)),
        ("tiles_deflate_p34893_be", "MM", 8, 34893, 1, True, 16, 16, deflate(4, "MM")),
        ("strips_olddeflate_p2", "II", 32946, 2, 1, False, 0, 8, deflate(1)),
    ]
    build(out, "grey", grey, w, h, 1, "u16", forms)

    # LZW and PackBits from libtiff, as strips and as tiles.
    src = os.path.join(out, "grey_strips_none.tif")
    for suffix, args in [("strips_lzw", ["-c", "lzw"]),
                         ("tiles_lzw_p2", ["-c", "lzw:2", "-t", "-w", "16", "-l", "16"]),
                         ("strips_packbits", ["-c", "packbits"])]:
        subprocess.run(["tiffcp"] + args + [src, os.path.join(out, "grey_%s.tif" % suffix)],
                       check=True)

    # A 16-bit RGB picture, chunky and planar.
    w3, h3 = 33, 20
    rgb = make_u16(rng, w3, h3, 3, 65535)
    with open(os.path.join(out, "rgb.raw"), "wb") as f:
        f.write(sample_bytes(rgb, "u16", "<"))
    build(out, "rgb", rgb, w3, h3, 3, "u16", [
        ("tiles_deflate_p2", "II", 8, 2, 1, True, 16, 16, deflate(1)),
        ("tiles_deflate_p34892", "II", 8, 34892, 1, True, 16, 16, deflate(2)),
        ("planar_strips_deflate", "II", 8, 1, 2, False, 0, 7, deflate(0)),
        ("tiles_ljpeg", "II", 7, 1, 1, True, 16, 16, ljpeg),
    ])

    # Floating-point samples, 32-bit and half.
    wf, hf = 40, 18
    flt = make_f32(rng, wf, hf)
    with open(os.path.join(out, "float.raw"), "wb") as f:
        f.write(sample_bytes(flt, "f32", "<"))

    def fstore(nbytes, factor, endian="II"):
        kind = "f32" if nbytes == 4 else "f16"

        def store(v, tw, rows, n, e):
            if factor:
                return zlib.compress(fp_predict(v, tw, n, factor, nbytes, e), 9)
            return zlib.compress(sample_bytes(v, kind, "<" if endian == "II" else ">"), 9)
        return store

    def fraw(nbytes, endian):
        kind = "f32" if nbytes == 4 else "f16"
        return lambda v, tw, rows, n, e: sample_bytes(v, kind, "<" if endian == "II" else ">")

    build(out, "float", flt, wf, hf, 1, "f32", [
        ("strips_none", "II", 1, 1, 1, False, 0, 5, fraw(4, "II")),
        ("strips_none_half_be", "MM", 1, 1, 1, False, 0, 5, fraw(2, "MM")),
        ("tiles_deflate_p1_be", "MM", 8, 1, 1, True, 16, 16, fstore(4, 0, "MM")),
        ("tiles_deflate_p3", "II", 8, 3, 1, True, 16, 16, fstore(4, 1)),
        ("tiles_deflate_p34894", "II", 8, 34894, 1, True, 16, 16, fstore(4, 2)),
        ("tiles_deflate_p34895", "II", 8, 34895, 1, True, 16, 16, fstore(4, 4)),
        ("tiles_deflate_p3_half", "II", 8, 3, 1, True, 16, 16, fstore(2, 1)),
    ])

    make_jxl(out, rng)


def pnm(values, w, h, planes, maxval):
    magic = b"P5" if planes == 1 else b"P6"
    head = magic + b"\n%d %d\n%d\n" % (w, h, maxval)
    if maxval > 255:
        return head + struct.pack(">%dH" % len(values), *values)
    return head + bytes(values)


def read_pnm(data):
    parts = data.split(maxsplit=4)
    w, h, maxval = int(parts[1]), int(parts[2]), int(parts[3])
    body = parts[4]
    if maxval > 255:
        return list(struct.unpack(">%dH" % (len(body) // 2), body))
    return list(body)


def cjxl(values, w, h, planes, maxval, distance, tmp):
    src = os.path.join(tmp, "tile.pgm" if planes == 1 else "tile.ppm")
    dst = os.path.join(tmp, "tile.jxl")
    with open(src, "wb") as f:
        f.write(pnm(values, w, h, planes, maxval))
    subprocess.run(["cjxl", src, dst, "-d", str(distance), "-e", "3", "--quiet"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(dst, "rb") as f:
        data = f.read()
    back = os.path.join(tmp, "back.pgm" if planes == 1 else "back.ppm")
    subprocess.run(["djxl", dst, back, "--quiet"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(back, "rb") as f:
        decoded = read_pnm(f.read())
    return data, decoded


def make_jxl(out, rng):
    """JPEG XL tiles made by cjxl from PNM tiles; the expected samples are
    djxl's output for the same tiles, put back together."""
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        cases = [("jxl_grey8_lossless", 40, 24, 1, 255, 0),
                 ("jxl_grey8_lossy", 40, 24, 1, 255, 1.0),
                 ("jxl_rgb16_lossless", 20, 18, 3, 65535, 0)]
        for name, w, h, planes, maxval, distance in cases:
            samples = make_u16(rng, w, h, planes, maxval)
            tw = th = 16
            chunks = []
            expected = [0] * (w * h * planes)
            for (top, left) in layout(w, h, tw, th, True):
                vals = cut(samples, w, h, planes, top, left, th, tw, True)
                data, decoded = cjxl(vals, tw, th, planes, maxval, distance, tmp)
                chunks.append(data)
                for y in range(th):
                    for x in range(tw):
                        if top + y < h and left + x < w:
                            for p in range(planes):
                                expected[((top + y) * w + left + x) * planes + p] = \
                                    decoded[(y * tw + x) * planes + p]
            write_tiff(os.path.join(out, name + ".tif"), "II", w, h, planes,
                       8 if maxval == 255 else 16, 1, 52546, 1, 1, True, tw, th, chunks)
            with open(os.path.join(out, name + ".raw"), "wb") as f:
                f.write(sample_bytes(expected, "u16", "<"))
            if distance:
                with open(os.path.join(out, name + ".source.raw"), "wb") as f:
                    f.write(sample_bytes(samples, "u16", "<"))


if __name__ == "__main__":
    main()
