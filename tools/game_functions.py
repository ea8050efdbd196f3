#!/usr/bin/env python3
"""Generates the section table, the declarations and the not-yet-built stubs from the list of
game functions (recompiled/functions.tsv, sections.tsv, unbuilt.txt), the record views from each
subsystem's record table (recompiled/<folder>/records.tsv) and the game symbols header from the
symbol list (recompiled/symbols.tsv), or prints how many functions are not built yet (--count)."""

import argparse
import glob
import os
import re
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
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def generate(out_dir, functions, sections, unbuilt):
    header = ["// Generated from recompiled/functions.tsv: do not edit.", "#pragma once", "",
              "#include <cstdint>", "", '#include "recomp/register_context.hpp"', ""]
    header += [f"RecompiledFunction {f['name']};" for f in functions]
    header += ["", "// The N64 address of every game function with one, under the function's name: the form of",
               "// each address that game code stores or compares (a behaviour or draw callback, a handler):",
               "// game::address_of::func_80028D80.", "namespace game::address_of {"]
    header += [f"inline constexpr std::uint32_t {f['name']} = 0x{f['vram']:08X};" for f in functions
               if f["vram"] is not None]
    header += ["}  // namespace game::address_of"]
    os.makedirs(os.path.join(out_dir, "recompiled"), exist_ok=True)
    write_if_changed(os.path.join(out_dir, "recompiled", "game_functions.hpp"), "\n".join(header) + "\n")
    write_if_changed(os.path.join(out_dir, "recompiled", "game_tables.hpp"), "\n".join(TABLES_HEADER) + "\n")

    table = ["// Generated from recompiled/functions.tsv and sections.tsv: do not edit.",
             '#include "recompiled/game_functions.hpp"', '#include "recompiled/game_tables.hpp"', "",
             "#include <algorithm>", "#include <iterator>", "", "namespace {", ""]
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
    table += function_name_table(functions)
    write_if_changed(os.path.join(out_dir, "section_table.cpp"), "\n".join(table) + "\n")

    stubs = ["// Generated from recompiled/unbuilt.txt: one definition for each function not built yet.",
             '#include "recompiled/game_functions.hpp"', '#include "recomp/unbuilt.hpp"', ""]
    for f in functions:
        if f["name"] in unbuilt:
            vram = f["vram"] or 0
            stubs.append(f"void {f['name']}(uint8_t* rdram, RegisterContext* ctx) {{ "
                         f"recomp::unbuilt_function_called(0x{vram:08X}, \"{f['name']}\", rdram, ctx); }}")
    write_if_changed(os.path.join(out_dir, "unbuilt_functions.cpp"), "\n".join(stubs) + "\n")


# ---- the table getters and the function names --------------------------------------------------

TABLES_HEADER = [
    "// Generated from recompiled/functions.tsv: do not edit.", "#pragma once", "",
    "#include <string_view>", "", '#include "recomp/register_context.hpp"', '#include "recomp/sections.hpp"', "",
    "// The game's section and overlay tables, for registering the game with the runtime.",
    "recomp::SectionTable game_section_table();", "recomp::OverlayTable game_overlay_table();", "",
    "// The game function (built or not) or runtime replacement listed under name; nullptr for none.",
    "RecompiledFunction* game_function_named(std::string_view name);",
]


def function_name_table(functions):
    ordered = sorted(functions, key=lambda f: f["name"])
    out = ["", "namespace {", "struct NamedFunction {", "    std::string_view name;", "    RecompiledFunction* function;",
           "};", "const NamedFunction named_functions[] = {"]
    out += [f'    {{"{f["name"]}", {f["name"]}}},' for f in ordered]
    out += ["};", "}  // namespace", "",
            "RecompiledFunction* game_function_named(std::string_view name) {",
            "    const auto* end = std::end(named_functions);",
            "    const auto* it = std::lower_bound(std::begin(named_functions), end, name,",
            "                                      [](const NamedFunction& f, std::string_view n) { return f.name < n; });",
            "    return it != end && it->name == name ? it->function : nullptr;", "}"]
    return out


# ---- record views ---------------------------------------------------------------------------------

SCALARS = {  # type: (C++ type, RecordView accessor, size)
    "u8": ("std::uint8_t", "u8", 1), "s8": ("std::int8_t", "s8", 1),
    "u16": ("std::uint16_t", "u16", 2), "s16": ("std::int16_t", "s16", 2),
    "u32": ("std::uint32_t", "u32", 4), "s32": ("std::int32_t", "s32", 4),
    "u64": ("std::uint64_t", "u64", 8), "s64": ("std::int64_t", "s64", 8),
    "f32": ("float", "f32", 4), "f64": ("double", "f64", 8),
    "addr": ("std::uint32_t", "u32", 4),  # an N64 address held in a word
}
IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


def camel(name):
    return "k" + "".join(part[:1].upper() + part[1:] for part in name.split("_"))


def read_records(path, folder):
    """One subsystem's record table: record, field, offset, type, count[, shares].
    A field '-' with type 'size' gives the record's size in the offset column; a field named kName
    with offset '=value' is a constant of the record (a value that names a game function, '=func_800120F8',
    is that function's address from the function list); count is a number, '-' (one), 'bit N' or
    'bits N-M' (a bit field of the unsigned field type at offset); shares names the one field
    this one deliberately overlaps."""
    records = {}
    for lineno, cols in rows(path):
        where = f"{path}:{lineno}"
        if len(cols) not in (5, 6):
            fail(f"{where}: expected 5 or 6 columns")
        record, field, offset, ftype, count = (c.strip() for c in cols[:5])
        shares = cols[5].strip() if len(cols) == 6 else None
        if not IDENT.match(record):
            fail(f"{where}: bad record name {record}")
        rec = records.setdefault(record, {"name": record, "size": None, "fields": [], "consts": [],
                                          "folder": folder, "where": where})
        if field == "-":
            if ftype != "size":
                fail(f"{where}: a '-' field row gives the record's size (type 'size')")
            if rec["size"] is not None:
                fail(f"{where}: {record} has two sizes")
            rec["size"] = int(offset, 0)
            continue
        if not IDENT.match(field):
            fail(f"{where}: bad field name {field}")
        names = {f["name"] for f in rec["fields"]} | {c["name"] for c in rec["consts"]}
        if field in names:
            fail(f"{where}: {record}.{field} is listed twice")
        if offset.startswith("="):
            if ftype not in SCALARS or not field.startswith("k"):
                fail(f"{where}: a constant is named kName and has a scalar type")
            rec["consts"].append({"name": field, "type": ftype, "value": offset[1:]})
            continue
        f = {"name": field, "offset": int(offset, 0), "type": ftype, "count": 1, "bits": None,
             "shares": shares, "where": where}
        m = re.match(r"^bits? (\d+)(?:-(\d+))?$", count)
        if m:
            low = int(m.group(1))
            high = int(m.group(2)) if m.group(2) else low
            if ftype not in ("u8", "u16", "u32") or high < low or high >= 8 * SCALARS[ftype][2]:
                fail(f"{where}: a bit field lies within an unsigned u8, u16 or u32")
            f["bits"] = (low, high - low + 1)
        elif count != "-":
            f["count"] = int(count, 0)
            if f["count"] < 1:
                fail(f"{where}: count must be at least 1")
        if ftype not in SCALARS and ftype != "bytes" and not IDENT.match(ftype):
            fail(f"{where}: unknown type {ftype}")
        rec["fields"].append(f)
    return records


def numeric_extent(f):
    """The bytes a field covers when the table alone tells, else None (a record-typed field)."""
    if f["bits"] is not None or f["type"] in SCALARS:
        return SCALARS[f["type"]][2] * (1 if f["bits"] is not None else f["count"])
    return f["count"] if f["type"] == "bytes" else None


def field_extent(f):
    """C++ expression of the bytes a field covers."""
    if f["bits"] is not None:
        return str(SCALARS[f["type"]][2])
    if f["type"] in SCALARS:
        return str(SCALARS[f["type"]][2] * f["count"])
    if f["type"] == "bytes":
        return str(f["count"])
    return f"{f['type']}::kSize * {f['count']}"


def names_function(const):
    """Whether a record constant's value is a game function's name (its address)."""
    return IDENT.match(const["value"]) is not None


def record_lines(rec):
    n = rec["name"]
    out = [f"class {n} : public recomp::RecordView {{", "public:", "    using RecordView::RecordView;"]
    if rec["size"] is not None:
        out.append(f"    static constexpr std::uint32_t kSize = 0x{rec['size']:X};")
    for c in rec["consts"]:
        value = f"address_of::{c['value']}" if names_function(c) else c["value"]
        out.append(f"    static constexpr {SCALARS[c['type']][0]} {c['name']} = {value};")
    for f in rec["fields"]:
        k = camel(f["name"])
        out.append(f"    static constexpr std::uint32_t {k} = 0x{f['offset']:02X};")
        if f["count"] > 1:
            out.append(f"    static constexpr std::uint32_t {k}Count = {f['count']};")
        if f["bits"] is not None:
            low, width = f["bits"]
            out.append(f"    static constexpr {SCALARS[f['type']][0]} {k}Mask = 0x{((1 << width) - 1) << low:X};")
    if rec["size"] is not None:
        out += ["", "    // Element i of an array of these records at base.",
                f"    static {n} element(std::uint8_t* rdram, std::uint32_t base, std::uint32_t i) {{",
                f"        return {n}(rdram, base + kSize * i);", "    }"]
    out.append("")
    for f in rec["fields"]:
        out += field_lines(f)
    out.append("};")
    return out


def field_lines(f):
    name, k, t = f["name"], camel(f["name"]), f["type"]
    if f["bits"] is not None:
        cpp, acc, _ = SCALARS[t]
        low, width = f["bits"]
        value = "bool" if width == 1 else cpp
        get = f"({acc}({k}) & {k}Mask) != 0" if width == 1 else f"static_cast<{cpp}>(({acc}({k}) & {k}Mask) >> {low})"
        put = f"(v ? {k}Mask : 0)" if width == 1 else f"((static_cast<std::uint32_t>(v) << {low}) & {k}Mask)"
        return [f"    {value} {name}() const {{ return {get}; }}",
                f"    void set_{name}({value} v) const {{ set_{acc}({k}, static_cast<{cpp}>(({acc}({k}) & ~{k}Mask) | {put})); }}"]
    array = f["count"] > 1
    idx, arg, call_idx = ("std::uint32_t i", "std::uint32_t i, ", "i") if array else ("", "", "")
    if t in SCALARS:
        cpp, acc, size = SCALARS[t]
        at = f"{k} + {size} * i" if array else k
        return [f"    {cpp} {name}({idx}) const {{ return {acc}({at}); }}",
                f"    void set_{name}({arg}{cpp} v) const {{ set_{acc}({at}, v); }}",
                f"    std::uint32_t {name}_address({idx}) const {{ return address() + {at}; }}"]
    if t == "bytes":
        return [f"    std::uint32_t {name}_address() const {{ return address() + {k}; }}"]
    at = f"{k} + {t}::kSize * i" if array else k
    del call_idx
    return [f"    {t} {name}({idx}) const {{ return {t}(rdram(), address() + {at}); }}",
            f"    std::uint32_t {name}_address({idx}) const {{ return address() + {at}; }}"]


def record_checks(rec):
    n = rec["name"]
    out = []
    for f in rec["fields"]:
        k = f"{n}::{camel(f['name'])}"
        extent = numeric_extent(f)
        if rec["size"] is not None and extent is not None and f["offset"] + extent > rec["size"]:
            fail(f"{f['where']}: {n}.{f['name']} lies beyond the record's 0x{rec['size']:X} bytes")
        if f["type"] in SCALARS:
            align = min(SCALARS[f["type"]][2], 8)
            if align > 1:
                out.append(f'static_assert({k} % {align} == 0, "{n}.{f["name"]} is misaligned");')
        if rec["size"] is not None:
            out.append(f'static_assert({k} + {field_extent(f)} <= {n}::kSize, "{n}.{f["name"]} lies beyond the record");')
    plain = sorted((f for f in rec["fields"] if f["bits"] is None), key=lambda f: f["offset"])
    for i, a in enumerate(plain):
        for b in plain[i + 1:]:
            if a["shares"] == b["name"] or b["shares"] == a["name"]:
                continue
            extent = numeric_extent(a)
            if extent is not None and a["offset"] + extent > b["offset"]:
                fail(f"{b['where']}: {n}.{b['name']} overlaps {n}.{a['name']}")
            out.append(f'static_assert({n}::{camel(a["name"])} + {field_extent(a)} <= {n}::{camel(b["name"])}, '
                       f'"{n}.{a["name"]} overlaps {n}.{b["name"]}");')
            break  # sorted: the next field that does not share bytes with a is enough
    bitfields = [f for f in rec["fields"] if f["bits"] is not None]
    for i, a in enumerate(bitfields):
        for b in bitfields[i + 1:]:
            if a["offset"] == b["offset"] and a["type"] == b["type"]:
                out.append(f'static_assert(({n}::{camel(a["name"])}Mask & {n}::{camel(b["name"])}Mask) == 0, '
                           f'"{n}.{a["name"]} overlaps {n}.{b["name"]}");')
            elif a["offset"] < b["offset"] + SCALARS[b["type"]][2] and b["offset"] < a["offset"] + SCALARS[a["type"]][2]:
                fail(f"{b['where']}: bit fields that share bytes use one field type at one offset")
    return out


def read_all_records(list_dir):
    tables = {}
    # A folder's table, nested folders included (creatures/bosses/records.tsv is folder
    # "creatures/bosses", whose header is recompiled/creatures/bosses_records.hpp).
    for path in sorted(glob.glob(os.path.join(list_dir, "**", "records.tsv"), recursive=True)):
        folder = os.path.relpath(os.path.dirname(path), list_dir).replace(os.sep, "/")
        if folder == ".":
            continue
        tables[folder] = read_records(path, folder)
    owner = {}
    for folder, records in tables.items():
        for name, rec in records.items():
            if name in owner:
                fail(f"{rec['where']}: record {name} is also described in {owner[name]}/records.tsv")
            owner[name] = folder
    for records in tables.values():
        for rec in records.values():
            for f in rec["fields"]:
                if f["type"] not in SCALARS and f["type"] != "bytes" and f["type"] not in owner:
                    fail(f"{f['where']}: unknown type {f['type']}")
                if f["shares"] and f["shares"] not in {g["name"] for g in rec["fields"]}:
                    fail(f"{f['where']}: {f['shares']} is not a field of {rec['name']}")
    return tables, owner


def records_header_name(folder):
    return f"recompiled/{folder}_records.hpp"


def generate_records(out_dir, tables, owner):
    os.makedirs(os.path.join(out_dir, "recompiled"), exist_ok=True)
    for folder, records in tables.items():
        deps = sorted({owner[f["type"]] for rec in records.values() for f in rec["fields"]
                       if f["type"] in owner and owner[f["type"]] != folder})
        lines = [f"// Generated from recompiled/{folder}/records.tsv: do not edit.", "#pragma once", "",
                 "#include <cstdint>", "", '#include "recomp/record_view.hpp"']
        if any(names_function(c) for rec in records.values() for c in rec["consts"]):
            lines.append('#include "recompiled/game_functions.hpp"')
        lines += [f'#include "{records_header_name(d)}"' for d in deps]
        lines += ["", "namespace game {", ""]
        done, checks = set(), []

        def emit(rec):
            if rec["name"] in done:
                return
            done.add(rec["name"])
            for f in rec["fields"]:
                if f["type"] in records and f["type"] != rec["name"]:
                    emit(records[f["type"]])
            lines.extend(record_lines(rec) + [""])
            checks.extend(record_checks(rec))

        for rec in records.values():
            emit(rec)
        lines += checks + ["", "}  // namespace game"]
        write_if_changed(os.path.join(out_dir, records_header_name(folder)), "\n".join(lines) + "\n")


# ---- game symbols ---------------------------------------------------------------------------------

def read_symbols(path, owner):
    """The symbol list: address, name, type, size, folder. type is a scalar, a record, 'bytes', or
    one of those with [count]; size is in bytes ('-' where no list gives it: a record without a
    size row, or a block of bytes)."""
    symbols, names = [], set()
    if not os.path.exists(path):
        return symbols
    for lineno, cols in rows(path):
        where = f"{path}:{lineno}"
        if len(cols) != 5:
            fail(f"{where}: expected 5 columns")
        addr, name, stype, size, folder = (c.strip() for c in cols)
        if not IDENT.match(name) or not name.startswith("k"):
            fail(f"{where}: a symbol is named kName")
        if name in names:
            fail(f"{where}: {name} is listed twice")
        names.add(name)
        m = re.match(r"^([A-Za-z_][A-Za-z0-9_]*)(?:\[(\d+)\])?$", stype)
        if not m:
            fail(f"{where}: bad type {stype}")
        base, count = m.group(1), int(m.group(2)) if m.group(2) else None
        if base not in SCALARS and base != "bytes" and base not in owner:
            fail(f"{where}: unknown type {base}")
        sized = size != "-"
        if size == "-" and (base in owner or base == "bytes"):
            size = "1"  # an extent the lists do not give: checked as its first byte
        address, nbytes = int(addr, 16), int(size, 0)
        if not (0x80000000 <= address and address + nbytes <= 0x80800000):
            fail(f"{where}: {name} lies outside RDRAM")
        if base in SCALARS and SCALARS[base][2] * (count or 1) != nbytes:
            fail(f"{where}: {name} is {nbytes} bytes, its type {stype} is {SCALARS[base][2] * (count or 1)}")
        if not folder:
            fail(f"{where}: no folder")
        symbols.append({"address": address, "name": name, "base": base, "count": count, "size": nbytes, "sized": sized,
                        "folder": folder, "where": where, "type": stype})
    ordered = sorted(symbols, key=lambda s: (s["address"], -s["size"]))
    for i, a in enumerate(ordered):
        for b in ordered[i + 1:]:
            if b["address"] >= a["address"] + a["size"]:
                break
            if b["address"] + b["size"] > a["address"] + a["size"]:
                fail(f"{b['where']}: {b['name']} overlaps the end of {a['name']}")
    return symbols


def symbol_handle(s):
    """The handle type of a symbol (recompiled/shared/symbol.hpp) and its initialiser."""
    base, count, address = s["base"], s["count"], f"0x{s['address']:08X}"
    if base == "bytes":
        return "BytesSymbol", f"{address}, {'0x%X' % s['size'] if s['sized'] else '0'}"
    if base in SCALARS:
        cpp = SCALARS[base][0]
        return (f"SymbolArray<{cpp}, {count}>" if count is not None else f"Symbol<{cpp}>"), address
    return (f"RecordSymbolArray<{base}, {count}>" if count is not None else f"RecordSymbol<{base}>"), address


def generate_symbols(out_dir, symbols, owner, tables):
    records = sorted({s["base"] for s in symbols if s["base"] in owner})
    lines = ["// Generated from recompiled/symbols.tsv: do not edit.", "#pragma once", "", "#include <cstdint>", "",
             '#include "shared/symbol.hpp"', "",
             "// The game's fixed RDRAM addresses, by name, each a handle of its type (shared/symbol.hpp): a",
             "// scalar's load and store, an array's count and elements, a record's address, a block's size.",
             "namespace game {", ""]
    lines += [f"class {r};" for r in records]
    folder = None
    for s in symbols:  # the list's order: each folder's block, by address
        if s["folder"] != folder:
            folder = s["folder"]
            lines += ["", f"// ---- {folder}"]
        handle, init = symbol_handle(s)
        lines.append(f"inline constexpr {handle} {s['name']}{{{init}}};")
    lines += ["", "}  // namespace game"]
    write_if_changed(os.path.join(out_dir, "recompiled", "game_symbols.hpp"), "\n".join(lines) + "\n")

    checks = ["// Generated from recompiled/symbols.tsv and the record tables: do not edit.",
              "// Compiles every record view and checks each record-typed symbol's size against its record.",
              '#include "recompiled/game_symbols.hpp"']
    checks += [f'#include "{records_header_name(f)}"' for f in sorted(set(owner.values()))]
    checks.append("")
    sized = {name for records in tables.values() for name, rec in records.items() if rec["size"] is not None}
    for s in symbols:
        if s["base"] in sized:
            checks.append(f'static_assert(game::{s["base"]}::kSize * {s["count"] or 1} == {s["size"]}, '
                          f'"{s["name"]} is not the size of its type {s["type"]}");')
    write_if_changed(os.path.join(out_dir, "game_symbol_checks.cpp"), "\n".join(checks) + "\n")


def generate_replacements(path, functions):
    """The runtime's declarations of the replacements it serves (folder "runtime")."""
    header = ["// Generated from recompiled/functions.tsv: the SDK replacements the runtime serves. Do not edit.",
              "#pragma once", "", "#include <cstdint>", "", '#include "recomp/register_context.hpp"', ""]
    served = [f for f in functions if f["folder"] == "runtime"]
    header += [f"RecompiledFunction {f['name']};" for f in served]
    header += ["", "// The N64 address of each replacement with one (the address its checks report).",
               "namespace recomp::address_of {"]
    header += [f"inline constexpr std::uint32_t {f['name']} = 0x{f['vram']:08X};" for f in served
               if f["vram"] is not None]
    header += ["}  // namespace recomp::address_of"]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    write_if_changed(path, "\n".join(header) + "\n")


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "recompiled")
    p = argparse.ArgumentParser()
    p.add_argument("--list-dir", default=here)
    p.add_argument("--out")
    p.add_argument("--count", action="store_true")
    p.add_argument("--only-records", action="store_true", help="generate only the record views of --list-dir")
    p.add_argument("--replacements", help="write only the runtime's replacements header to this path")
    args = p.parse_args()
    if args.only_records:
        tables, owner = read_all_records(args.list_dir)
        generate_records(args.out, tables, owner)
        return
    functions = read_functions(os.path.join(args.list_dir, "functions.tsv"))
    if args.replacements:
        generate_replacements(args.replacements, functions)
        return
    sections = read_sections(os.path.join(args.list_dir, "sections.tsv"))
    unbuilt = read_unbuilt(os.path.join(args.list_dir, "unbuilt.txt"), functions)
    place(functions, sections)
    tables, owner = read_all_records(args.list_dir)
    listed = {f["name"] for f in functions if f["vram"] is not None}
    for records in tables.values():
        for rec in records.values():
            for c in rec["consts"]:
                if names_function(c) and c["value"] not in listed:
                    fail(f"{rec['where']}: {rec['name']}.{c['name']} names {c['value']}, not a listed game function")
    symbols = read_symbols(os.path.join(args.list_dir, "symbols.tsv"), owner)
    if args.count:
        print(f"{len(unbuilt)} of {len(functions)} game functions are not built yet")
    if args.out:
        generate(args.out, functions, sections, unbuilt)
        generate_records(args.out, tables, owner)
        generate_symbols(args.out, symbols, owner, tables)


if __name__ == "__main__":
    main()
