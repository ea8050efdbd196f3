#!/usr/bin/env python3
"""Writes the opcode name table of the SPIR-V grammar as a C++ include: {opcode, "OpName"}, by opcode."""
import json
import sys

grammar_path, output_path = sys.argv[1], sys.argv[2]
with open(grammar_path, encoding="utf-8") as grammar_file:
    grammar = json.load(grammar_file)
names = {}
for instruction in grammar["instructions"]:
    names.setdefault(instruction["opcode"], instruction["opname"])
with open(output_path, "w", encoding="utf-8") as out:
    out.write("// Generated from %s; do not edit.\n" % grammar_path)
    for opcode in sorted(names):
        out.write('{%d, "%s"},\n' % (opcode, names[opcode]))
