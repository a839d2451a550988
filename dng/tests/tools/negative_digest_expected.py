#!/usr/bin/env python3
"""Independent oracle for the negative's raw digests and raw data unique ID.

Builds the same small images as dng_negative_digest_test.cpp (sample
formulas below), computes the digests with hashlib alone and prints them as
C++ byte arrays to paste into the test.

  legacy digest: MD5 over the samples in strips of 16 rows, planes
                 interleaved by pixel, little-endian, bytes widened to uint16
  tiled digest:  MD5 over the MD5s of the 256 x 256 tiles (row by row), each
                 tile hashed plane after plane, little-endian
  unique ID:     MD5 of tiled digest, model name, 16 little-endian uint32
                 (crop size H/V, crop origin H/V, user crop T/L/B/R as
                 numerator, denominator), then the (empty) opcode lists;
                 a lossy compressed raw contributes the MD5 of its tiles' MD5s
"""
import hashlib
import struct


def sample16(r, c, p):
    return (r * 517 + c * 31 + p * 4099 + 3) & 0xFFFF


def sample8(r, c, p):
    return (r * 13 + c * 7 + p * 61 + 1) & 0xFF


def mask8(r, c, p):
    return (r * 3 + c * 5) & 0xFF


def coded16(r, c, p):
    # 16-bit storage of 8-bit codes (a raw with a small linearization table).
    return (r * 9 + c) & 0xFF


def float_sample(r, c, p):
    return (r * 4 + c) / 16.0


def pack(fmt, values):
    return struct.pack("<%d%s" % (len(values), fmt), *values)


def legacy_digest(rows, cols, planes, fn, fmt):
    if fmt == "B":
        fmt = "H"  # bytes enter widened
    md5 = hashlib.md5()
    for top in range(0, rows, 16):
        values = [fn(r, c, p) for r in range(top, min(rows, top + 16))
                  for c in range(cols) for p in range(planes)]
        md5.update(pack(fmt, values))
    return md5.digest()


def tiled_digest(rows, cols, planes, fn, fmt):
    th, tw = min(rows, 256), min(cols, 256)
    outer = hashlib.md5()
    for t in range(0, rows, th):
        for l in range(0, cols, tw):
            values = [fn(r, c, p) for p in range(planes)
                      for r in range(t, min(rows, t + th))
                      for c in range(l, min(cols, l + tw))]
            outer.update(hashlib.md5(pack(fmt, values)).digest())
    return outer.digest()


def unique_id(digest, model, crop):
    md5 = hashlib.md5()
    md5.update(digest)
    md5.update(model.encode("utf-8"))
    md5.update(struct.pack("<16I", *crop))
    return md5.digest()


def show(name, digest):
    body = ", ".join("0x%02x" % b for b in digest)
    print("const uint8 %s[16] = {%s};" % (name, body))


def main():
    show("kLegacy16", legacy_digest(20, 5, 1, sample16, "H"))
    show("kTiled16", tiled_digest(20, 5, 1, sample16, "H"))
    show("kLegacy8", legacy_digest(17, 3, 2, sample8, "B"))
    show("kTiled8", tiled_digest(17, 3, 2, sample8, "B"))
    show("kTiledLarge", tiled_digest(300, 600, 2, sample16, "H"))
    show("kLegacyLarge", legacy_digest(300, 600, 2, sample16, "H"))
    show("kTiledFloat", tiled_digest(4, 4, 1, float_sample, "f"))
    with_mask = hashlib.md5(tiled_digest(20, 5, 1, sample16, "H") +
                            tiled_digest(20, 5, 1, mask8, "B")).digest()
    show("kTiled16WithMask", with_mask)
    show("kTiledCodesAsBytes", tiled_digest(20, 5, 1, coded16, "B"))
    show("kTiledCodesAsShorts", tiled_digest(20, 5, 1, coded16, "H"))
    crop = [4, 1, 18, 1, 1, 2, 1, 4, 1, 10, 2, 10, 9, 10, 8, 10]
    show("kUniqueID16", unique_id(tiled_digest(20, 5, 1, sample16, "H"),
                                  "Velvane Test Camera", crop))
    show("kUniqueID16Enhanced",
         hashlib.md5(unique_id(tiled_digest(20, 5, 1, sample16, "H"),
                               "Velvane Test Camera", crop) + b"Enhanced:1").digest())
    lossy = hashlib.md5(hashlib.md5(b"lossy tile").digest()).digest()
    show("kLossyDigest", lossy)
    show("kUniqueIDLossy", unique_id(lossy, "Velvane Test Camera", crop))


if __name__ == "__main__":
    main()
