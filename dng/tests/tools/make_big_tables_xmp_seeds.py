#!/usr/bin/env python3
"""Writes the seed corpus of the big_tables_xmp fuzz target: small XMP
packets that embed the look table of the big_table seeds (its text form,
made here with Python's own zlib and alphabet) as an attribute, as an
element, under a prefix the text scan does not know, and with a damaged
fingerprint.

Usage: make_big_tables_xmp_seeds.py fuzz/corpus/fuzz_big_tables_xmp
       (reads fuzz/corpus/fuzz_big_table/look_binary)"""
import hashlib
import os
import re
import struct
import sys
import zlib

ALPHABET = ("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
            ".-:+=^!/*?`'|()[]{}@%$#")
RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"


def text(data):
    out = []
    for i in range(0, len(data), 4):
        group = data[i:i + 4]
        value = int.from_bytes(group.ljust(4, b'\0'), 'little')
        for _ in range(5 if len(group) == 4 else len(group) + 1):
            out.append(ALPHABET[value % 85])
            value //= 85
    return ''.join(out)


def define(path, name):
    """The value of `#define name kXMP_NS_Host "..."` (or of a plain string)."""
    text = open(path).read()
    m = re.search(r'#define\s+%s\s+(kXMP_NS_Host\s+)?"([^"]*)"' % name, text)
    return (HOST if m.group(1) else '') + m.group(2)


def packet(attributes, body):
    return ('<rdf:RDF xmlns:rdf="%s"><rdf:Description rdf:about="" '
            'xmlns:vxs="%s" xmlns:vxss="%s" xmlns:alt="%s" vxs:Exposure="+0.5"%s>%s'
            '</rdf:Description></rdf:RDF>' % (RDF, SETTINGS, SAVED, SETTINGS, attributes,
                                              body)).encode()


out = sys.argv[1]
root = os.path.dirname(os.path.abspath(out))
repo = os.path.dirname(os.path.dirname(root))
HOST = define(os.path.join(repo, 'xmp/toolkit/public/include/XMP_Const.h'), 'kXMP_NS_Host')
SETTINGS = define(os.path.join(repo, 'xmp/toolkit/public/include/XMP_Const.h'), 'kXMP_NS_VXS')
SAVED = define(os.path.join(repo, 'dng/dng_xmp_sdk.h'), 'XMP_NS_VXSS')
binary = open(os.path.join(root, 'fuzz_big_table', 'look_binary'), 'rb').read()
content = zlib.decompress(binary[4:])
assert struct.unpack('<I', binary[:4])[0] == len(content)
digest = hashlib.md5(content).hexdigest().upper()
value = text(binary)

seeds = {
    'attribute': packet(' vxs:Table_%s="%s"' % (digest, value), ''),
    'element': packet('', '<vxss:Table_%s>%s</vxss:Table_%s>' % (digest, value, digest)),
    'other_prefix': packet(' alt:Table_%s="%s"' % (digest, value), ''),
    'bad_digits': packet(' vxs:Table_%sZZ="%s"' % (digest[:30], value), ''),
}
for name, data in seeds.items():
    open(os.path.join(out, name), 'wb').write(data)
