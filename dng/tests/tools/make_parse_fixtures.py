#!/usr/bin/env python3
"""Makes the directory-structure fixtures of the parse driver tests.

Files are written by a small TIFF builder here (standard library only) and
re-laid by an independent writer, tiffcp (BigTIFF, tiles, strips, planar).
For every file the expected structure is then read back with tiffdump, the
independent oracle, and stored beside it as <name>.expect:

    dir <role> <offset>               one directory the parser must find
    tag <role> <code> <type> <count> <values...>

Roles: "ifd K" (K-th entry of the IFD list: IFD 0, then sub-IFDs breadth
first), "chained I", "chainedsub I J", "exif", "gps", "interop". Values are
tiffdump's numbers (rationals as num/den when tiffdump prints them so, else
as printed); ASCII values are written as hex bytes.

Usage: make_parse_fixtures.py OUTPUT_DIR [SEED_DIR]
(needs tiffcp and tiffdump). With SEED_DIR, also writes the fuzz seeds: two
of the files above and a small DNG with a maker note and private data.
"""

import os
import re
import struct
import subprocess
import sys
import tempfile

BYTE, ASCII, SHORT, LONG, RATIONAL, UNDEFINED, SRATIONAL, IFD, LONG8, IFD8 = (
    1, 2, 3, 4, 5, 7, 10, 13, 16, 18)
TYPE_SIZE = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 6: 1, 7: 1, 8: 2, 9: 4, 10: 8,
             11: 4, 12: 8, 13: 4, 16: 8, 17: 8, 18: 8}


class Dir:
    """One directory: entries (code, type, values) plus links to others.

    values: list of ints, list of (num, den), or bytes for ASCII/UNDEFINED.
    A value may be a Dir, resolved to its offset when laid out."""

    def __init__(self, entries=None):
        self.entries = list(entries or [])
        self.next = None

    def add(self, code, type_, values):
        self.entries.append((code, type_, values))
        return self


def _pack_values(type_, values, order, big):
    if isinstance(values, (bytes, bytearray)):
        return bytes(values)
    fmt = {BYTE: "B", SHORT: "H", LONG: "I", IFD: "I", LONG8: "Q", IFD8: "Q"}
    if type_ in (RATIONAL, SRATIONAL):
        f = "I" if type_ == RATIONAL else "i"
        return b"".join(struct.pack(order + f + f, n, d) for n, d in values)
    return b"".join(struct.pack(order + fmt[type_], v) for v in values)


def build(root, big_endian=False, bigtiff=False, blobs=None):
    """Lays out `root` and every directory reachable from it. `blobs` is a
    list of (name, bytes) placed right after the header; entries may refer
    to their offsets as ("blob", name)."""
    order = ">" if big_endian else "<"
    header = 16 if bigtiff else 8
    entry_size, count_size, inline, off_fmt = (
        (20, 8, 8, "Q") if bigtiff else (12, 2, 4, "I"))

    blob_offsets = {}
    pos = header
    blob_data = bytearray()
    for name, data in blobs or []:
        blob_offsets[name] = pos
        blob_data += data
        if len(data) % 2:
            blob_data += b"\0"
        pos = header + len(blob_data)

    # Every reachable directory, in discovery order.
    dirs, seen = [], set()

    def visit(d):
        if id(d) in seen:
            return
        seen.add(id(d))
        dirs.append(d)
        for _, _, values in d.entries:
            if isinstance(values, list):
                for v in values:
                    if isinstance(v, Dir):
                        visit(v)
        if d.next is not None:
            visit(d.next)

    visit(root)

    def value_bytes(d, type_, values, offsets):
        resolved = values
        if isinstance(values, list):
            resolved = [offsets[id(v)] if isinstance(v, Dir)
                        else blob_offsets[v[1]] if isinstance(v, tuple) and v[0] == "blob"
                        else v for v in values]
        return _pack_values(type_, resolved, order, bigtiff)

    def dir_size(d):
        size = count_size + entry_size * len(d.entries) + (8 if bigtiff else 4)
        for code, type_, values in d.entries:
            n = len(values) * (1 if isinstance(values, (bytes, bytearray)) else 1)
            nbytes = (len(values) if isinstance(values, (bytes, bytearray))
                      else len(values) * TYPE_SIZE[type_])
            if nbytes > inline:
                size += nbytes + (nbytes & 1)
        return size

    offsets = {}
    for d in dirs:
        if pos % 2:
            pos += 1
        offsets[id(d)] = pos
        pos += dir_size(d)

    out = bytearray()
    out += b"MM" if big_endian else b"II"
    if bigtiff:
        out += struct.pack(order + "HHHQ", 43, 8, 0, offsets[id(root)])
    else:
        out += struct.pack(order + "HI", 42, offsets[id(root)])
    out += blob_data

    for d in dirs:
        while len(out) < offsets[id(d)]:
            out += b"\0"
        base = offsets[id(d)]
        table = bytearray()
        extra = bytearray()
        extra_at = base + count_size + entry_size * len(d.entries) + (8 if bigtiff else 4)
        table += struct.pack(order + ("Q" if bigtiff else "H"), len(d.entries))
        for code, type_, values in sorted(d.entries, key=lambda e: e[0]):
            data = value_bytes(d, type_, values, offsets)
            count = len(values)
            table += struct.pack(order + "HH" + ("Q" if bigtiff else "I"), code, type_, count)
            if len(data) <= inline:
                table += data + b"\0" * (inline - len(data))
            else:
                table += struct.pack(order + off_fmt, extra_at + len(extra))
                extra += data
                if len(data) % 2:
                    extra += b"\0"
        nxt = offsets[id(d.next)] if d.next is not None else 0
        table += struct.pack(order + off_fmt, nxt)
        out += table + extra
    return bytes(out)


def image_dir(width, height, spp, strip_name, subfile=None):
    d = Dir()
    if subfile is not None:
        d.add(254, LONG, [subfile])
    d.add(256, SHORT, [width]).add(257, SHORT, [height])
    d.add(258, SHORT, [8] * spp).add(259, SHORT, [1])
    d.add(262, SHORT, [2 if spp == 3 else 1])
    d.add(273, LONG, [("blob", strip_name)]).add(277, SHORT, [spp])
    d.add(278, SHORT, [height]).add(279, LONG, [width * height * spp])
    d.add(284, SHORT, [1])
    return d


def sample_tree():
    """IFD 0 (RGB 16x8) with two sub-IFDs, the first with a sub-IFD of its
    own; EXIF with an interoperability directory; GPS; a chained thumbnail
    with one sub-IFD."""
    blobs = [("main", bytes(range(256)) * 1 + bytes(128)),
             ("sub", bytes(8 * 4)), ("subsub", bytes(2 * 2)),
             ("sub2", bytes(4 * 2 * 3)), ("thumb", bytes(4 * 4 * 3)),
             ("thumbsub", bytes(2 * 2))]
    main = image_dir(16, 8, 3, "main", subfile=0)
    main.add(271, ASCII, b"Velvane Test\0").add(272, ASCII, b"Parse Rig\0")

    subsub = image_dir(2, 2, 1, "subsub", subfile=1)
    sub = image_dir(8, 4, 1, "sub", subfile=1)
    sub.add(330, LONG, [subsub])
    sub2 = image_dir(4, 2, 3, "sub2", subfile=1)
    main.add(330, LONG, [sub, sub2])

    interop = Dir().add(1, ASCII, b"R98\0").add(2, UNDEFINED, b"0100")
    exif = Dir()
    exif.add(33434, RATIONAL, [(1, 125)]).add(33437, RATIONAL, [(28, 10)])
    exif.add(34855, SHORT, [200]).add(36864, UNDEFINED, b"0231")
    exif.add(36867, ASCII, b"2021:06:15 10:20:30\0")
    exif.add(40965, LONG, [interop])
    main.add(34665, LONG, [exif])

    gps = Dir().add(0, BYTE, [2, 3, 0, 0]).add(1, ASCII, b"N\0")
    gps.add(2, RATIONAL, [(48, 1), (51, 1), (2403, 100)])
    main.add(34853, LONG, [gps])

    thumb = image_dir(4, 4, 3, "thumb", subfile=1)
    thumbsub = image_dir(2, 2, 1, "thumbsub", subfile=1)
    thumb.add(330, LONG, [thumbsub])
    main.next = thumb
    return main, blobs


def plain_chain():
    """Three RGB pages chained, for tiffcp to re-lay."""
    blobs = []
    pages = []
    for i, (w, h) in enumerate([(32, 16), (16, 8), (8, 8)]):
        name = "p%d" % i
        blobs.append((name, bytes((x * 7 + i) & 0xFF for x in range(w * h * 3))))
        pages.append(image_dir(w, h, 3, name, subfile=0 if i == 0 else 1))
    pages[0].next = pages[1]
    pages[1].next = pages[2]
    return pages[0], blobs


# ---------------------------------------------------------------------------
# tiffdump as the oracle

LINE = re.compile(r"^(\S+) \((\d+|0x[0-9a-fA-F]+)\) (\S+) \((\d+)\) (\d+)<(.*)>\s*$")


def dump_dir(path, offset):
    """(next offset, [(code, type, count, values text)]) of the directory
    at `offset`, as tiffdump reads it."""
    out = subprocess.run(["tiffdump", "-m", "1000", "-o", str(offset), path],
                         check=True, capture_output=True, text=True).stdout
    entries, nxt, started = [], None, False
    for line in out.splitlines():
        m = re.match(r"^Directory \d+: offset (\d+) \(0x[0-9a-f]+\) next (\d+)", line)
        if m:
            if started:
                break
            started = True
            nxt = int(m.group(2))
            continue
        m = LINE.match(line)
        if started and m:
            name, code = m.group(1), m.group(2)
            code = int(name) if name.isdigit() else int(code, 0)
            entries.append((code, int(m.group(4)), int(m.group(5)), m.group(6)))
    return nxt, entries


def first_offset(path):
    out = subprocess.run(["tiffdump", path], check=True, capture_output=True,
                         text=True).stdout
    m = re.search(r"Directory 0: offset (\d+)", out)
    return int(m.group(1))


def values_of(text, type_):
    if type_ == ASCII:
        raw = text.encode("latin-1").decode("unicode_escape").encode("latin-1")
        return [raw.hex() or "-"]
    return text.replace(",", " ").split()


def expect_for(path):
    lines = []

    def record(role, offset):
        nxt, entries = dump_dir(path, offset)
        lines.append("dir %s %d" % (role, offset))
        for code, type_, count, text in entries:
            lines.append("tag %s %d %d %d %s" % (role, code, type_, count,
                                                 " ".join(values_of(text, type_))))
        return nxt, {code: text for code, _, _, text in entries}

    def offsets_in(text):
        return [int(v, 0) for v in text.replace(",", " ").split()]

    ifd0 = first_offset(path)
    queue, ifd_list = [ifd0], []
    i = 0
    tags0 = None
    while i < len(queue):
        nxt, tags = record("ifd %d" % i, queue[i])
        if i == 0:
            tags0, next0 = tags, nxt
        queue += offsets_in(tags.get(330, ""))
        i += 1
    nxt = next0
    ci = 0
    while nxt:
        nxt2, tags = record("chained %d" % ci, nxt)
        for j, sub in enumerate(offsets_in(tags.get(330, ""))):
            record("chainedsub %d %d" % (ci, j), sub)
        nxt, ci = nxt2, ci + 1
    if 34665 in tags0:
        _, etags = record("exif", offsets_in(tags0[34665])[0])
        if 40965 in etags:
            record("interop", offsets_in(etags[40965])[0])
    if 34853 in tags0:
        record("gps", offsets_in(tags0[34853])[0])
    return "\n".join(lines) + "\n"


def private_dng():
    """A DNG whose EXIF holds a maker note directory (make NIKON, no header)
    and whose private data holds a few sections."""
    blobs = [("main", bytes(16))]
    main = image_dir(4, 4, 1, "main", subfile=0)
    main.add(271, ASCII, b"NIKON\0").add(50706, BYTE, [1, 4, 0, 0])
    note = struct.pack("<H", 2) + struct.pack("<HHII", 1, 3, 1, 7) + \
        struct.pack("<HHII", 2, 7, 4, 0x01020304) + struct.pack("<I", 0)
    exif = Dir().add(34855, SHORT, [100]).add(37500, UNDEFINED, note)
    main.add(34665, LONG, [exif])

    def section(tag, data):
        body = tag + struct.pack(">I", len(data)) + data
        return body + (b"\0" if len(body) % 2 else b"")

    private = b"Ovexa\0" + section(b"Cntx", b"MM" + struct.pack(">I", 3) + b"abc") + \
        section(b"MRW ", b"MM" + struct.pack(">HII", 1, 0x505244, 2) + b"xy") + \
        section(b"KDC ", b"II" + struct.pack(">HHHI", 1, 0xFA0D, 3, 1) + b"\x34\x12")
    main.add(50740, UNDEFINED, private)
    return build(main, blobs=blobs)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out_dir, exist_ok=True)
    files = {}
    tree, blobs = sample_tree()
    files["tree_le.tif"] = build(tree, big_endian=False, blobs=blobs)
    files["tree_be.tif"] = build(tree, big_endian=True, blobs=blobs)
    files["tree_bigtiff_be.tif"] = build(tree, big_endian=True, bigtiff=True, blobs=blobs)
    chain, cblobs = plain_chain()
    for name, data in files.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)

    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "chain.tif")
        with open(src, "wb") as f:
            f.write(build(chain, blobs=cblobs))
        for name, args in [("cp_bigtiff.tif", ["-8"]),
                           ("cp_tiled.tif", ["-t", "-w", "16", "-l", "16"]),
                           ("cp_strips_be.tif", ["-B", "-s", "-r", "3"]),
                           ("cp_planar.tif", ["-p", "separate"])]:
            subprocess.run(["tiffcp"] + args + [src, os.path.join(out_dir, name)], check=True)
            files[name] = None

    for name in sorted(files):
        path = os.path.join(out_dir, name)
        with open(path + ".expect", "w") as f:
            f.write(expect_for(path))

    if len(sys.argv) > 2:
        seed_dir = sys.argv[2]
        os.makedirs(seed_dir, exist_ok=True)
        for name in ["tree_be.tif", "cp_bigtiff.tif"]:
            with open(os.path.join(out_dir, name), "rb") as src, \
                    open(os.path.join(seed_dir, name), "wb") as dst:
                dst.write(src.read())
        with open(os.path.join(seed_dir, "private_dng.tif"), "wb") as f:
            f.write(private_dng())


if __name__ == "__main__":
    main()
