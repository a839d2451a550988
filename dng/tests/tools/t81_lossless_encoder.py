#!/usr/bin/env python3
"""Independent lossless JPEG encoder (the Huffman lossless process of ITU-T T.81,
Annex H), written from the standard with Python's standard library only.

It exists so that the lossless JPEG decoder is tested against streams that our
own encoder did not make. It writes, for each case of CASES, a stream
<name>.ljpg and the source samples <name>.raw (uint16 little-endian, rows of
width x components samples) into the output folder.

Usage: t81_lossless_encoder.py OUTPUT_DIR
"""

import os
import random
import struct
import sys


def category(diff):
    """SSSS of T.81 Table H.2: the bit length of |diff| (diff in -32767..32768)."""
    return abs(diff).bit_length()


def predict(sel, ra, rb, rc):
    if sel == 1:
        return ra
    if sel == 2:
        return rb
    if sel == 3:
        return rc
    if sel == 4:
        return ra + rb - rc
    if sel == 5:
        return ra + ((rb - rc) >> 1)
    if sel == 6:
        return rb + ((ra - rc) >> 1)
    if sel == 7:
        return (ra + rb) >> 1
    raise ValueError(sel)


def differences(samples, width, height, ncomp, precision, sel, restart_rows):
    """Yields (component, difference) in coding order, and restart points as
    (None, None). Prediction follows T.81 H.1.2.1, with each restart interval
    coded as if it began the image."""
    for y in range(height):
        if restart_rows and y > 0 and y % restart_rows == 0:
            yield (None, None)
        first_line = y == 0 or (restart_rows and y % restart_rows == 0)
        for x in range(width):
            for c in range(ncomp):
                v = samples[(y * width + x) * ncomp + c]
                if first_line and x == 0:
                    p = 1 << (precision - 1)
                elif first_line:
                    p = samples[(y * width + x - 1) * ncomp + c]
                elif x == 0:
                    p = samples[((y - 1) * width + x) * ncomp + c]
                else:
                    ra = samples[(y * width + x - 1) * ncomp + c]
                    rb = samples[((y - 1) * width + x) * ncomp + c]
                    rc = samples[((y - 1) * width + x - 1) * ncomp + c]
                    p = predict(sel, ra, rb, rc)
                d = (v - p) & 0xFFFF
                if d > 32768:
                    d -= 65536
                yield (c, d)


def code_lengths(freq):
    """Code lengths by the procedure of T.81 Annex K.2 (Figures K.1 to K.3),
    limited to 16 bits, with a reserved symbol so no code is all ones."""
    freq = dict(freq)
    freq[256] = 1
    codesize = {s: 0 for s in freq}
    others = {s: None for s in freq}
    live = dict(freq)
    while len(live) > 1:
        v1 = min(live, key=lambda s: (live[s], -s))
        f1 = live.pop(v1)
        v2 = min(live, key=lambda s: (live[s], -s))
        f2 = live.pop(v2)
        live[v1] = f1 + f2
        codesize[v1] += 1
        while others[v1] is not None:
            v1 = others[v1]
            codesize[v1] += 1
        others[v1] = v2
        codesize[v2] += 1
        while others[v2] is not None:
            v2 = others[v2]
            codesize[v2] += 1
    bits = [0] * 33
    for s, n in codesize.items():
        bits[n] += 1
    # Figure K.3: adjust to at most 16 bits.
    i = 32
    while i > 16:
        while bits[i] > 0:
            j = i - 2
            while bits[j] == 0:
                j -= 1
            bits[i] -= 2
            bits[i - 1] += 1
            bits[j + 1] += 2
            bits[j] -= 1
        i -= 1
    while bits[i] == 0:
        i -= 1
    bits[i] -= 1  # drop the reserved symbol
    # Symbols in order of increasing code size, then by value (Figure K.4).
    order = sorted((s for s in freq if s != 256), key=lambda s: (codesize[s], s))
    return bits[1:17], order


def canonical_codes(bits, values):
    codes = {}
    code = 0
    k = 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, nbits):
        for i in range(nbits - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0x00)
                self.acc = 0
                self.n = 0

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)


def encode(samples, width, height, ncomp, precision, sel, tables_per_comp, restart_rows=0):
    diffs = list(differences(samples, width, height, ncomp, precision, sel, restart_rows))
    table_of = [c % tables_per_comp for c in range(ncomp)]
    freqs = [dict() for _ in range(tables_per_comp)]
    for c, d in diffs:
        if c is None:
            continue
        t = table_of[c]
        s = category(d)
        freqs[t][s] = freqs[t].get(s, 0) + 1
    tables = [code_lengths(f) for f in freqs]
    codes = [canonical_codes(b, v) for b, v in tables]

    out = bytearray(b"\xFF\xD8")
    for t, (bits, values) in enumerate(tables):
        body = bytes([t]) + bytes(bits) + bytes(values)
        out += b"\xFF\xC4" + struct.pack(">H", len(body) + 2) + body
    if restart_rows:
        out += b"\xFF\xDD" + struct.pack(">HH", 4, restart_rows * width)
    sof = struct.pack(">BHHB", precision, height, width, ncomp)
    for c in range(ncomp):
        sof += bytes([c + 1, 0x11, 0])
    out += b"\xFF\xC3" + struct.pack(">H", len(sof) + 2) + sof
    sos = bytes([ncomp])
    for c in range(ncomp):
        sos += bytes([c + 1, table_of[c] << 4])
    sos += bytes([sel, 0, 0])
    out += b"\xFF\xDA" + struct.pack(">H", len(sos) + 2) + sos

    bw = BitWriter()
    rst = 0
    for c, d in diffs:
        if c is None:
            bw.flush()
            out += bw.out
            bw.out = bytearray()
            out += bytes([0xFF, 0xD0 + rst])
            rst = (rst + 1) % 8
            continue
        s = category(d)
        code, length = codes[table_of[c]][s]
        bw.put(code, length)
        if 0 < s < 16:
            bw.put(d if d > 0 else d + (1 << s) - 1, s)
    bw.flush()
    out += bw.out
    out += b"\xFF\xD9"
    return bytes(out)


def make_samples(rng, width, height, ncomp, precision, kind):
    top = (1 << precision) - 1
    s = []
    for y in range(height):
        for x in range(width):
            for c in range(ncomp):
                if kind == "noise":
                    s.append(rng.randint(0, top))
                elif kind == "ramp":
                    s.append(((x * 37 + y * 11 + c * 5) * top // max(1, width * 37 + height * 11)) & top)
                else:  # extremes: alternate 0 and full scale, a worst case for differences
                    s.append(top if (x + y + c) % 2 else 0)
    return s


# (name, width, height, components, precision, predictor, tables, restart rows, kind)
CASES = [
    ("p1_8bit_gray", 16, 8, 1, 8, 1, 1, 0, "ramp"),
    ("p2_12bit_2c", 9, 7, 2, 12, 2, 2, 0, "noise"),
    ("p3_14bit_2c", 13, 5, 2, 14, 3, 1, 0, "ramp"),
    ("p4_16bit_3c", 7, 6, 3, 16, 4, 3, 0, "noise"),
    ("p5_10bit_4c", 5, 9, 4, 10, 5, 4, 0, "ramp"),
    ("p6_2bit_1c", 11, 3, 1, 2, 6, 1, 0, "noise"),
    ("p7_16bit_extremes", 6, 6, 2, 16, 7, 2, 0, "extremes"),
    ("p1_14bit_restart", 8, 12, 2, 14, 1, 1, 2, "noise"),
    ("p6_15bit_odd", 1, 17, 1, 15, 6, 1, 0, "noise"),
]


class BitReader:
    def __init__(self, data):
        self.data = data
        self.pos = 0
        self.acc = 0
        self.n = 0

    def bit(self):
        if self.n == 0:
            b = self.data[self.pos]
            self.pos += 1
            if b == 0xFF:
                assert self.data[self.pos] == 0x00, "marker inside entropy data"
                self.pos += 1
            self.acc, self.n = b, 8
        self.n -= 1
        return (self.acc >> self.n) & 1

    def bits(self, k):
        v = 0
        for _ in range(k):
            v = (v << 1) | self.bit()
        return v


def self_check(data, samples, width, height, ncomp, precision, sel, tables_per_comp, restart_rows):
    """Decodes the stream just written, straight from T.81, so that an encoder
    mistake cannot slip into the fixtures unnoticed."""
    pos = 2
    tables = {}
    while True:
        assert data[pos] == 0xFF
        marker = data[pos + 1]
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        body = data[pos + 4:pos + 2 + length]
        pos += 2 + length
        if marker == 0xC4:
            bits = list(body[1:17])
            values = list(body[17:17 + sum(bits)])
            tables[body[0]] = {v: k for k, v in canonical_codes(bits, values).items()}
        if marker == 0xDA:
            break
    table_of = [body[2 + 2 * c] >> 4 for c in range(ncomp)]
    out = [0] * len(samples)
    br = BitReader(data[pos:])
    for y in range(height):
        if restart_rows and y > 0 and y % restart_rows == 0:
            br.n = 0
            assert br.data[br.pos] == 0xFF and 0xD0 <= br.data[br.pos + 1] <= 0xD7
            br.pos += 2
        first_line = y == 0 or (restart_rows and y % restart_rows == 0)
        for x in range(width):
            for c in range(ncomp):
                code, length = 0, 0
                while (code, length) not in tables[table_of[c]]:
                    code = (code << 1) | br.bit()
                    length += 1
                    assert length <= 16
                s = tables[table_of[c]][(code, length)]
                if s == 16:
                    d = 32768
                elif s == 0:
                    d = 0
                else:
                    d = br.bits(s)
                    if d < (1 << (s - 1)):
                        d -= (1 << s) - 1
                if first_line and x == 0:
                    p = 1 << (precision - 1)
                elif first_line:
                    p = out[(y * width + x - 1) * ncomp + c]
                elif x == 0:
                    p = out[((y - 1) * width + x) * ncomp + c]
                else:
                    p = predict(sel, out[(y * width + x - 1) * ncomp + c],
                                out[((y - 1) * width + x) * ncomp + c],
                                out[((y - 1) * width + x - 1) * ncomp + c])
                out[(y * width + x) * ncomp + c] = (p + d) & 0xFFFF
    assert out == samples, "encoder self-check failed"


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    rng = random.Random(20261217)
    for name, w, h, n, p, sel, t, rr, kind in CASES:
        samples = make_samples(rng, w, h, n, p, kind)
        data = encode(samples, w, h, n, p, sel, t, rr)
        self_check(data, samples, w, h, n, p, sel, t, rr)
        with open(os.path.join(outdir, name + ".ljpg"), "wb") as f:
            f.write(data)
        with open(os.path.join(outdir, name + ".raw"), "wb") as f:
            f.write(struct.pack("<%dH" % len(samples), *samples))


if __name__ == "__main__":
    main()
