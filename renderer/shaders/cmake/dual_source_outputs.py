#!/usr/bin/env python3
"""Rewrites a fragment-shader SPIR-V module in place for dual-source blending.

glslang's HLSL front end has no attribute for an output's blend index, so the second source of a
one-target blend is declared as an output member named "...SecondSource" (SV_TARGET1). Each such
output moves to location 0 with index 1; a module without one is left alone.
"""
import struct
import sys

OP_NAME = 5
OP_DECORATE = 71
DECORATION_LOCATION = 30
DECORATION_INDEX = 32

path = sys.argv[1]
with open(path, "rb") as f:
    data = f.read()
words = list(struct.unpack("<%dI" % (len(data) // 4), data))


def literal_string(ws):
    raw = b"".join(struct.pack("<I", x) for x in ws)
    return raw.split(b"\0", 1)[0].decode("utf-8", "replace")


second = set()
w = 5
while w < len(words):
    count, op = words[w] >> 16, words[w] & 0xFFFF
    if count == 0:
        sys.exit("%s: malformed instruction at word %d" % (path, w))
    if op == OP_NAME and literal_string(words[w + 2:w + count]).endswith("SecondSource"):
        second.add(words[w + 1])
    w += count
if not second:
    sys.exit(0)
out = words[:5]
w = 5
while w < len(words):
    count, op = words[w] >> 16, words[w] & 0xFFFF
    inst = words[w:w + count]
    if op == OP_DECORATE and inst[1] in second and inst[2] == DECORATION_LOCATION:
        out += [inst[0], inst[1], DECORATION_LOCATION, 0]
        out += [(4 << 16) | OP_DECORATE, inst[1], DECORATION_INDEX, 1]
    else:
        out += inst
    w += count
with open(path, "wb") as f:
    f.write(struct.pack("<%dI" % len(out), *out))
