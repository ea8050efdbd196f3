#pragma once

// Writes mod symbol files for the recompiler's tests: every block of the format from plain
// records, so a test states a module and then damages one field.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace test {

class SymbolFileBuilder {
public:
    struct Name {
        std::uint32_t start = 0, size = 0;
    };
    struct Function {
        std::uint32_t offset, size;
    };
    struct Reloc {
        std::uint32_t offset, type, target, target_section_rom;
    };
    struct Section {
        std::uint32_t flags = 0, rom = 0, vram = 0, size = 0, bss = 0;
        std::vector<Function> functions;
        std::vector<Reloc> relocs;
    };
    struct NamedIndex {
        Name name;
        std::uint32_t index;
    };
    using Record4 = std::array<std::uint32_t, 4>;

    // Appends a name to the string data.
    Name name(const std::string& text) {
        Name n{static_cast<std::uint32_t>(strings.size()), static_cast<std::uint32_t>(text.size())};
        strings += text;
        return n;
    }

    std::vector<std::uint8_t> build() const {
        std::string data = strings;
        while (data.size() % 4 != 0) data.push_back('\0');
        std::vector<std::uint8_t> out;
        const auto u32 = [&out](std::uint32_t v) {
            for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        for (char c : std::string("MODSYMBS")) out.push_back(static_cast<std::uint8_t>(c));
        for (std::uint32_t v : {version, count(sections), count(dependencies), count(imports),
                                count(dependency_events), count(replacements), count(exports), count(callbacks),
                                count(events), count(hooks)}) {
            u32(v);
        }
        u32(string_size_override ? string_size_override : static_cast<std::uint32_t>(data.size()));
        for (char c : data) out.push_back(static_cast<std::uint8_t>(c));
        for (const Section& s : sections) {
            for (std::uint32_t v : {s.flags, s.rom, s.vram, s.size, s.bss, count(s.functions), count(s.relocs)}) u32(v);
            for (const Function& f : s.functions) u32(f.offset), u32(f.size);
            for (const Reloc& r : s.relocs) u32(r.offset), u32(r.type), u32(r.target), u32(r.target_section_rom);
        }
        for (const Name& d : dependencies) u32(0), u32(d.start), u32(d.size);
        for (const NamedIndex& i : imports) u32(i.name.start), u32(i.name.size), u32(i.index);
        for (const NamedIndex& e : dependency_events) u32(e.name.start), u32(e.name.size), u32(e.index);
        for (const Record4& r : replacements) for (std::uint32_t v : r) u32(v);
        for (const NamedIndex& e : exports) u32(e.index), u32(e.name.start), u32(e.name.size);
        for (const auto& c : callbacks) u32(c[0]), u32(c[1]);
        for (const Name& e : events) u32(e.start), u32(e.size);
        for (const Record4& h : hooks) for (std::uint32_t v : h) u32(v);
        return out;
    }

    std::uint32_t version = 1;
    std::uint32_t string_size_override = 0;
    std::string strings;
    std::vector<Section> sections;
    std::vector<Name> dependencies;
    std::vector<NamedIndex> imports;
    std::vector<NamedIndex> dependency_events;
    std::vector<Record4> replacements;
    std::vector<NamedIndex> exports;  // index = function index
    std::vector<std::array<std::uint32_t, 2>> callbacks;  // dependency event index, function index
    std::vector<Name> events;
    std::vector<Record4> hooks;

private:
    template <typename T>
    static std::uint32_t count(const std::vector<T>& v) {
        return static_cast<std::uint32_t>(v.size());
    }
};

}  // namespace test
