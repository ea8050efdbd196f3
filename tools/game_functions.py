#!/usr/bin/env python3
"""Generates the section table, the declarations and the not-yet-built stubs from the list of
game functions (recompiled/functions.tsv, sections.tsv, unbuilt.txt), or prints how many
functions are not built yet (--count)."""

import argparse
import os
import sys


def fail(msg):
    sys.exit(f"game_functions: {msg}")


def rows(path):
    with open(path, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.strip() and not line.startswith("#"):
                yield lineno, line.split("\t")


def read_sections(path):
    sections = []
    for lineno, cols in rows(path):
        if len(cols) != 4:
            fail(f"{path}:{lineno}: expected 4 columns")
        index, rom, ram, size = (int(c, 0) for c in cols)
        sections.append({"index": index, "rom": rom, "ram": ram, "size": size, "functions": []})
    return sections


def read_functions(path):
    functions, names, addresses = [], set(), set()
    for lineno, cols in rows(path):
        if len(cols) != 4:
            fail(f"{path}:{lineno}: expected 4 columns")
        addr, name, rom_size, folder = cols
        if name in names:
            fail(f"{path}:{lineno}: {name} is listed twice")
        vram = None if addr == "-" else int(addr, 16)
        if vram is not None:
            if vram in addresses:
                fail(f"{path}:{lineno}: address {addr} is listed twice")
            addresses.add(vram)
        names.add(name)
        functions.append({"vram": vram, "name": name, "folder": folder,
                          "rom_size": None if rom_size == "-" else int(rom_size, 0)})
    return functions


def read_unbuilt(path, functions):
    known = {f["name"] for f in functions}
    unbuilt = set()
    for lineno, cols in rows(path):
        name = cols[0].strip()
        if name not in known:
            fail(f"{path}:{lineno}: {name} is not in the list of game functions")
        unbuilt.add(name)
    return unbuilt


def place(functions, sections):
    for f in functions:
        if f["vram"] is None:
            continue
        for s in sections:
            if s["ram"] <= f["vram"] < s["ram"] + s["size"]:
                s["functions"].append(f)
                break
        else:
            fail(f"{f['name']} at 0x{f['vram']:08X} lies in no code section")
    for s in sections:
        s["functions"].sort(key=lambda f: f["vram"])
        for i, f in enumerate(s["functions"]):
            if f["rom_size"] is None:
                if f["folder"] == "runtime":
                    f["rom_size"] = 0
                else:
                    end = s["functions"][i + 1]["vram"] if i + 1 < len(s["functions"]) else s["ram"] + s["size"]
                    f["rom_size"] = end - f["vram"]


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def generate(out_dir, functions, sections, unbuilt):
    header = ["// Generated from recompiled/functions.tsv: do not edit.", "#pragma once", "",
              '#include "recomp/register_context.hpp"', '#include "recomp/sections.hpp"', "",
              "recomp::SectionTable game_section_table();", "recomp::OverlayTable game_overlay_table();", ""]
    header += [f"RecompiledFunction {f['name']};" for f in functions]
    os.makedirs(os.path.join(out_dir, "recompiled"), exist_ok=True)
    write_if_changed(os.path.join(out_dir, "recompiled", "game_functions.hpp"), "\n".join(header) + "\n")

    table = ["// Generated from recompiled/functions.tsv and sections.tsv: do not edit.",
             '#include "recompiled/game_functions.hpp"', "", "namespace {", ""]
    for s in sections:
        table.append(f"const recomp::SectionFunction section_{s['index']}_functions[] = {{")
        for f in s["functions"]:
            table.append(f"    {{{f['name']}, 0x{f['vram'] - s['ram']:X}, 0x{f['rom_size']:X}}},")
        table.append("};")
    table.append("")
    table.append("recomp::CodeSection sections[] = {")
    for s in sections:
        n = len(s["functions"])
        table.append(f"    {{0x{s['rom']:X}, 0x{s['ram']:08X}, 0x{s['size']:X}, section_{s['index']}_functions, {n}, nullptr, 0, {s['index']}}},")
    table.append("};")
    table += ["", "const recomp::OverlayEntry overlays[] = {{0}};", "", "}  // namespace", "",
              "recomp::SectionTable game_section_table() {",
              f"    return {{sections, {len(sections)}, {len(sections)}}};", "}", "",
              "recomp::OverlayTable game_overlay_table() {", "    return {overlays, 1};", "}"]
    write_if_changed(os.path.join(out_dir, "section_table.cpp"), "\n".join(table) + "\n")

    stubs = ["// Generated from recompiled/unbuilt.txt: one definition for each function not built yet.",
             '#include "recompiled/game_functions.hpp"', '#include "recomp/unbuilt.hpp"', ""]
    for f in functions:
        if f["name"] in unbuilt:
            vram = f["vram"] or 0
            stubs.append(f"void {f['name']}(uint8_t* rdram, RegisterContext* ctx) {{ "
                         f"recomp::unbuilt_function_called(0x{vram:08X}, \"{f['name']}\", rdram, ctx); }}")
    write_if_changed(os.path.join(out_dir, "unbuilt_functions.cpp"), "\n".join(stubs) + "\n")


def generate_replacements(path, functions):
    """The runtime's declarations of the replacements it serves (folder "runtime")."""
    header = ["// Generated from recompiled/functions.tsv: the SDK replacements the runtime serves. Do not edit.",
              "#pragma once", "", '#include "recomp/register_context.hpp"', ""]
    header += [f"RecompiledFunction {f['name']};" for f in functions if f["folder"] == "runtime"]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    write_if_changed(path, "\n".join(header) + "\n")


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "recompiled")
    p = argparse.ArgumentParser()
    p.add_argument("--list-dir", default=here)
    p.add_argument("--out")
    p.add_argument("--count", action="store_true")
    p.add_argument("--replacements", help="write only the runtime's replacements header to this path")
    args = p.parse_args()
    functions = read_functions(os.path.join(args.list_dir, "functions.tsv"))
    if args.replacements:
        generate_replacements(args.replacements, functions)
        return
    sections = read_sections(os.path.join(args.list_dir, "sections.tsv"))
    unbuilt = read_unbuilt(os.path.join(args.list_dir, "unbuilt.txt"), functions)
    place(functions, sections)
    if args.count:
        print(f"{len(unbuilt)} of {len(functions)} game functions are not built yet")
    if args.out:
        generate(args.out, functions, sections, unbuilt)


if __name__ == "__main__":
    main()
