#!/usr/bin/env python3
"""Writes a C++ source holding one shader pair of the program's read-only data.

embed_shader.py <spirv file> <output .cpp> <symbol> <entry point>
The SPIR-V member holds the module's words; the DXIL member stays empty (no DXIL compiler here).
"""
import os
import struct
import sys

spirv_path, output_path, symbol, entry = sys.argv[1:5]
with open(spirv_path, "rb") as spirv_file:
    data = spirv_file.read()
if len(data) % 4 != 0 or len(data) < 20:
    sys.exit("%s: not a SPIR-V module" % spirv_path)
words = struct.unpack("<%dI" % (len(data) // 4), data)
lines = []
for start in range(0, len(words), 8):
    lines.append(" ".join("0x%08Xu," % w for w in words[start:start + 8]))
with open(output_path, "w", encoding="utf-8") as out:
    out.write("// Generated from %s; do not edit.\n" % os.path.basename(spirv_path))
    out.write('#include "opal/shader_binaries.hpp"\n\n')
    # The words are named for the shader: sources of one unity batch share a translation unit.
    out.write("namespace {\nconst uint32_t %s_words[] = {\n%s\n};\n}  // namespace\n\n" % (symbol, "\n".join(lines)))
    out.write("namespace Opal::EmbeddedShaders {\n")
    out.write("extern const ShaderBinaryPair %s;\n" % symbol)
    out.write('const ShaderBinaryPair %s = {{nullptr, 0}, {%s_words, sizeof(%s_words)}, "%s"};\n'
              % (symbol, symbol, symbol, entry))
    out.write("}  // namespace Opal::EmbeddedShaders\n")
