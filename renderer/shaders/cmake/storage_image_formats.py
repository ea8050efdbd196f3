#!/usr/bin/env python3
"""Rewrites a SPIR-V module in place so that its four-channel storage images have no format.

glslang's HLSL front end gives every RWTexture2D the format of its element type (float4 becomes
Rgba32f), while the library binds four-channel storage textures of several formats (R8G8B8A8,
R16G16B16A16, R32G32B32A32). Those images become Unknown-format images, read and written through
the device's formatless storage image access, so that the bound texture's own format applies.
One- and two-channel images keep their format (they would otherwise become duplicate types), and
a module that reads storage images is left alone (formatless reads are an optional device feature).
"""
import struct
import sys

OP_CAPABILITY = 17
OP_TYPE_IMAGE = 25
OP_IMAGE_READ = 98
CAPABILITY_STORAGE_IMAGE_WRITE_WITHOUT_FORMAT = 56
DIM_2D = 1
FORMAT_RGBA32F = 1

path = sys.argv[1]
with open(path, "rb") as f:
    data = f.read()
words = list(struct.unpack("<%dI" % (len(data) // 4), data))
images = []
reads = False
capabilities = set()
w = 5
last_capability_end = 5
while w < len(words):
    count, op = words[w] >> 16, words[w] & 0xFFFF
    if count == 0:
        sys.exit("%s: malformed instruction at word %d" % (path, w))
    if op == OP_CAPABILITY:
        capabilities.add(words[w + 1])
        last_capability_end = w + count
    if op == OP_TYPE_IMAGE and words[w + 3] == DIM_2D and words[w + 7] == 2 and words[w + 8] == FORMAT_RGBA32F:
        images.append(w)
    reads = reads or op == OP_IMAGE_READ
    w += count
if images and not reads:
    for w in images:
        words[w + 8] = 0
    extra = []
    if CAPABILITY_STORAGE_IMAGE_WRITE_WITHOUT_FORMAT not in capabilities:
        extra += [(2 << 16) | OP_CAPABILITY, CAPABILITY_STORAGE_IMAGE_WRITE_WITHOUT_FORMAT]
    words[last_capability_end:last_capability_end] = extra
    with open(path, "wb") as f:
        f.write(struct.pack("<%dI" % len(words), *words))
