#!/usr/bin/env python3
"""Writes the opcode table of the SPIR-V grammar as a C++ include, by opcode:
{opcode, "OpName", minimum word count}. The minimum is the opcode word and one word for each
operand the grammar requires (no quantifier): an instruction shorter than that is malformed."""
import json
import sys

grammar_path, output_path = sys.argv[1], sys.argv[2]
with open(grammar_path, encoding="utf-8") as grammar_file:
    grammar = json.load(grammar_file)
table = {}
for instruction in grammar["instructions"]:
    required = sum(1 for operand in instruction.get("operands", []) if "quantifier" not in operand)
    table.setdefault(instruction["opcode"], (instruction["opname"], 1 + required))
with open(output_path, "w", encoding="utf-8") as out:
    out.write("// Generated from %s; do not edit.\n" % grammar_path)
    for opcode in sorted(table):
        name, minimum = table[opcode]
        out.write('{%d, "%s", %d},\n' % (opcode, name, minimum))
