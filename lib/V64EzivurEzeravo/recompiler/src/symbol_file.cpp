#include <cstdio>
#include <cstring>
#include <string_view>

#include "recompiler/module_context.hpp"

// The mod symbol file: little-endian blocks, one after another with no padding, names as
// (start, size) pairs into the string data. Every read is bounds-checked against the file, so
// any byte sequence is either read whole or refused with the context left empty.

namespace recompiler {
namespace {

constexpr std::size_t kHeaderSize = 52;
constexpr char kMagic[8] = {'M', 'O', 'D', 'S', 'Y', 'M', 'B', 'S'};
constexpr std::uint32_t kVersion = 1;

constexpr std::uint32_t kImportTarget = 0xFFFFFFFEu;
constexpr std::uint32_t kEventTarget = 0xFFFFFFFDu;

struct Counts {
    std::uint32_t sections, dependencies, imports, dependency_events, replacements, exports, callbacks, events,
        hooks, string_size;
};

// A cursor over the file; `take` refuses a block that does not fit.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool fits(std::uint64_t count, std::size_t record_size) const {
        return count * record_size <= bytes_.size() - at_;
    }
    // Moves past a block of count records; false (and no move) when it does not fit.
    bool take(std::uint64_t count, std::size_t record_size, std::size_t& block_start) {
        if (!fits(count, record_size)) return false;
        block_start = at_;
        at_ += static_cast<std::size_t>(count * record_size);
        return true;
    }
    std::uint32_t u32(std::size_t offset) const {
        return static_cast<std::uint32_t>(bytes_[offset]) | (static_cast<std::uint32_t>(bytes_[offset + 1]) << 8) |
               (static_cast<std::uint32_t>(bytes_[offset + 2]) << 16) |
               (static_cast<std::uint32_t>(bytes_[offset + 3]) << 24);
    }
    std::size_t position() const { return at_; }
    std::size_t remaining() const { return bytes_.size() - at_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Room for at most what the rest of the file could hold, so a lying count cannot exhaust memory.
std::size_t bounded(std::uint32_t count, const Reader& reader, std::size_t record_size) {
    return std::min<std::size_t>(count, reader.remaining() / record_size);
}

class SymbolFileParser {
public:
    SymbolFileParser(std::span<const std::uint8_t> file, std::span<const std::uint8_t> binary,
                     const std::unordered_map<std::uint32_t, std::uint16_t>& base_sections, ModuleContext& context)
        : reader_(file), binary_(binary), base_sections_(base_sections), context_(context) {}

    SymbolFileResult parse() {
        if (!parse_body()) return SymbolFileResult::malformed;
        return copy_function_words() ? SymbolFileResult::success : SymbolFileResult::function_outside_binary;
    }

private:
    bool parse_body() {
        std::size_t header = 0;
        if (!reader_.take(1, kHeaderSize, header)) return false;
        counts_ = Counts{reader_.u32(12), reader_.u32(16), reader_.u32(20), reader_.u32(24), reader_.u32(28),
                         reader_.u32(32), reader_.u32(36), reader_.u32(40), reader_.u32(44), reader_.u32(48)};
        if (counts_.string_size % 4 != 0) {
            std::printf("String data size of %zu is not a multiple of 4\n", static_cast<std::size_t>(counts_.string_size));
            return false;
        }
        if (!reader_.take(counts_.string_size, 1, strings_start_)) return false;

        context_.sections.resize(bounded(counts_.sections, reader_, 28));
        context_.replacements.reserve(bounded(counts_.replacements, reader_, 16));
        context_.exported_functions.reserve(bounded(counts_.exports, reader_, 12));
        context_.imports.reserve(bounded(counts_.imports, reader_, 12));
        context_.dependency_events.reserve(bounded(counts_.dependency_events, reader_, 12));
        context_.callbacks.reserve(bounded(counts_.callbacks, reader_, 8));
        context_.event_symbols.reserve(bounded(counts_.events, reader_, 8));

        return parse_sections() && parse_dependencies() && parse_imports() && parse_dependency_events() &&
               parse_replacements(context_.replacements, counts_.replacements, "replacements") &&
               parse_exports() && parse_callbacks() && parse_events() &&
               parse_replacements(context_.hooks, counts_.hooks, "hooks") && reader_.remaining() == 0;
    }

    bool name_at(std::size_t offset, const char* what, std::size_t position, std::string& name) {
        const std::uint32_t start = reader_.u32(offset);
        const std::uint32_t size = reader_.u32(offset + 4);
        if (static_cast<std::uint64_t>(start) + size > counts_.string_size) {
            std::printf("%s %zu has a name start of %u and size of %u, which extend beyond the string data's total "
                        "size of %zu\n",
                        what, position, start, size, static_cast<std::size_t>(counts_.string_size));
            return false;
        }
        const auto* text = reinterpret_cast<const char*>(reader_.bytes().data() + strings_start_ + start);
        name.assign(text, size);
        return true;
    }

    bool parse_sections() {
        if (context_.sections.size() != counts_.sections) return false;  // the headers cannot all fit
        for (std::size_t i = 0; i < counts_.sections; i++) {
            std::size_t at = 0;
            if (!reader_.take(1, 28, at)) return false;
            ModuleSection& section = context_.sections[i];
            const std::uint32_t flags = reader_.u32(at);
            section.rom_offset = reader_.u32(at + 4);
            section.vram = reader_.u32(at + 8);
            section.size = reader_.u32(at + 12);
            section.bss_size = reader_.u32(at + 16);
            const std::uint32_t function_count = reader_.u32(at + 20);
            const std::uint32_t relocation_count = reader_.u32(at + 24);
            section.name = "mod_section_" + std::to_string(i);
            section.relocatable = true;
            section.fixed_address = (flags & 1) != 0;
            section.globally_loaded = (flags & 2) != 0;
            if (section.globally_loaded && !section.fixed_address) {
                std::printf("A globally loaded section must have a fixed address\n");
                return false;
            }
            if (section.fixed_address && !section.globally_loaded) {
                std::printf("Fixed address sections that aren't globally loaded aren't currently supported\n");
                return false;
            }
            std::size_t functions_at = 0, relocations_at = 0;
            if (!reader_.take(function_count, 8, functions_at)) {
                std::printf("Failed to read funcs (count: %d)\n", static_cast<int>(function_count));
                return false;
            }
            if (!reader_.take(relocation_count, 16, relocations_at)) {
                std::printf("Failed to read relocs (count: %d)\n", static_cast<int>(relocation_count));
                return false;
            }
            if (!read_functions(i, functions_at, function_count) ||
                !read_relocations(i, relocations_at, relocation_count)) {
                return false;
            }
        }
        return true;
    }

    bool read_functions(std::size_t section_index, std::size_t at, std::uint32_t count) {
        const ModuleSection& section = context_.sections[section_index];
        for (std::size_t f = 0; f < count; f++, at += 8) {
            const std::uint32_t offset = reader_.u32(at);
            const std::uint32_t size = reader_.u32(at + 4);
            if (((section.rom_offset + offset) & 3) != 0) {
                std::printf("Function %zu in section %zu file offset is not a multiple of 4\n", f, section_index);
                return false;
            }
            if ((size & 3) != 0) {
                std::printf("Function %zu in section %zu size is not a multiple of 4\n", f, section_index);
                return false;
            }
            ModuleFunction function;
            function.vram = section.vram + offset;
            function.rom_offset = section.rom_offset + offset;
            function.section_index = static_cast<std::uint16_t>(section_index);
            context_.functions_by_vram[function.vram].push_back(context_.functions.size());
            context_.functions.push_back(std::move(function));
            // The words are taken once the binary is known to hold them.
            function_sizes_.push_back(size);
        }
        return true;
    }

    bool read_relocations(std::size_t section_index, std::size_t at, std::uint32_t count) {
        ModuleSection& section = context_.sections[section_index];
        section.relocations.reserve(count);
        for (std::size_t r = 0; r < count; r++, at += 16) {
            Relocation relocation;
            relocation.address = section.vram + reader_.u32(at);
            relocation.type = static_cast<std::uint8_t>(reader_.u32(at + 4));
            const std::uint32_t target = reader_.u32(at + 8);
            const std::uint32_t target_rom = reader_.u32(at + 12);
            if (target_rom == kImportTarget || target_rom == kEventTarget) {
                relocation.target_section = target_rom == kImportTarget ? import_section : event_section;
                relocation.symbol_index = target;
                relocation.reference = true;
            } else if ((target_rom & 0x80000000u) != 0) {
                const std::uint32_t own = target_rom & 0xFFFF;
                if (own >= counts_.sections) {
                    std::printf("Reloc %zu in section %zu references local section %u, but only %zu exist\n", r,
                                section_index, own, static_cast<std::size_t>(counts_.sections));
                    return false;
                }
                relocation.target_section = static_cast<std::uint16_t>(own);
                relocation.target_section_offset = target;
            } else {
                const auto found = base_sections_.find(target_rom);
                if (found == base_sections_.end()) {
                    std::printf("Reloc %zu in section %zu has a target section vrom (%08X) that doesn't match any "
                                "original section\n",
                                r, section_index, target_rom);
                    return false;
                }
                relocation.target_section = found->second;
                relocation.target_section_offset = target;
                relocation.reference = true;
            }
            section.relocations.push_back(relocation);
        }
        return true;
    }

    bool parse_dependencies() {
        std::size_t at = 0;
        if (!reader_.take(counts_.dependencies, 12, at)) {
            std::printf("Failed to read dependencies (count: %zu)\n", static_cast<std::size_t>(counts_.dependencies));
            return false;
        }
        for (std::size_t d = 0; d < counts_.dependencies; d++, at += 12) {
            std::string id;
            if (!name_at(at + 4, "Dependency", d, id)) return false;
            if (context_.dependencies_by_name.contains(id)) continue;
            context_.dependencies_by_name.emplace(id, context_.dependency_names.size());
            context_.dependency_names.push_back(std::move(id));
            context_.dependency_events_by_name.emplace_back();
            context_.dependency_imports_by_name.emplace_back();
        }
        return true;
    }

    bool parse_imports() {
        std::size_t at = 0;
        if (!reader_.take(counts_.imports, 12, at)) {
            std::printf("Failed to read imports (count: %zu)\n", static_cast<std::size_t>(counts_.imports));
            return false;
        }
        for (std::size_t i = 0; i < counts_.imports; i++, at += 12) {
            std::string name;
            if (!name_at(at, "Import", i, name)) return false;
            const std::uint32_t dependency = reader_.u32(at + 8);
            if (dependency >= context_.dependency_names.size()) {
                std::printf("Import %zu belongs to dependency %u, but only %zu dependencies were specified\n", i,
                            dependency, context_.dependency_names.size());
                return false;
            }
            context_.dependency_imports_by_name[dependency][name] = context_.imports.size();
            context_.imports.push_back(ImportSymbol{ReferenceSymbol{std::move(name), import_section, 0, true}, dependency});
        }
        return true;
    }

    bool parse_dependency_events() {
        std::size_t at = 0;
        if (!reader_.take(counts_.dependency_events, 12, at)) {
            std::printf("Failed to read dependency events (count: %zu)\n",
                        static_cast<std::size_t>(counts_.dependency_events));
            return false;
        }
        for (std::size_t e = 0; e < counts_.dependency_events; e++, at += 12) {
            std::string name;
            if (!name_at(at, "Dependency event", e, name)) return false;
            const std::uint32_t dependency = reader_.u32(at + 8);
            if (dependency >= context_.dependency_names.size()) continue;
            auto& events = context_.dependency_events_by_name[dependency];
            if (events.contains(name)) continue;
            events.emplace(name, context_.dependency_events.size());
            context_.dependency_events.push_back(DependencyEvent{dependency, std::move(name)});
        }
        return true;
    }

    bool parse_replacements(std::vector<FunctionReplacement>& out, std::uint32_t count, const char* what) {
        std::size_t at = 0;
        if (!reader_.take(count, 16, at)) {
            std::printf("Failed to read %s (count: %zu)\n", what, static_cast<std::size_t>(count));
            return false;
        }
        for (std::size_t r = 0; r < count; r++, at += 16) {
            out.push_back(FunctionReplacement{reader_.u32(at), reader_.u32(at + 4), reader_.u32(at + 8),
                                              reader_.u32(at + 12)});
        }
        return true;
    }

    bool parse_exports() {
        std::size_t at = 0;
        if (!reader_.take(counts_.exports, 12, at)) {
            std::printf("Failed to read exports (count: %zu)\n", static_cast<std::size_t>(counts_.exports));
            return false;
        }
        context_.exported_functions.resize(counts_.exports);
        for (std::size_t e = 0; e < counts_.exports; e++, at += 12) {
            const std::uint32_t function = reader_.u32(at);
            if (function >= context_.functions.size()) {
                std::printf("Export %zu has a function index of %u, but the symbol file only has %zu functions\n", e,
                            function, context_.functions.size());
                return false;
            }
            std::string name;
            if (!name_at(at + 4, "Export", e, name)) return false;
            std::string& current = context_.functions[function].name;
            if (!current.empty()) {
                std::printf("Function %u is exported twice (%s and %s)\n", function, current.c_str(), name.c_str());
                return false;
            }
            current = std::move(name);
            context_.exported_functions[e] = function;
        }
        return true;
    }

    bool parse_callbacks() {
        std::size_t at = 0;
        if (!reader_.take(counts_.callbacks, 8, at)) {
            std::printf("Failed to read callbacks (count: %zu)\n", static_cast<std::size_t>(counts_.callbacks));
            return false;
        }
        for (std::size_t c = 0; c < counts_.callbacks; c++, at += 8) {
            const std::uint32_t event = reader_.u32(at);
            const std::uint32_t function = reader_.u32(at + 4);
            if (event >= context_.dependency_events.size()) {
                std::printf("Callback %zu is connected to dependency event %u, but only %zu dependency events were "
                            "specified\n",
                            c, event, context_.dependency_events.size());
                return false;
            }
            if (function >= context_.functions.size()) {
                std::printf("Callback %zu uses function %u, but only %zu functions were specified\n", c, function,
                            context_.functions.size());
                return false;
            }
            context_.callbacks.push_back(ModuleCallback{function, event});
        }
        return true;
    }

    bool parse_events() {
        std::size_t at = 0;
        if (!reader_.take(counts_.events, 8, at)) {
            std::printf("Failed to read events (count: %zu)\n", static_cast<std::size_t>(counts_.events));
            return false;
        }
        for (std::size_t e = 0; e < counts_.events; e++, at += 8) {
            std::string name;
            if (!name_at(at, "Event", e, name)) return false;
            context_.symbols_by_name[name] = SymbolLocation{event_section, context_.event_symbols.size()};
            context_.event_symbols.push_back(ReferenceSymbol{std::move(name), event_section, 0, true});
        }
        return true;
    }

    bool copy_function_words() {
        for (std::size_t f = 0; f < context_.functions.size(); f++) {
            ModuleFunction& function = context_.functions[f];
            const std::uint64_t end = static_cast<std::uint64_t>(function.rom_offset) + function_sizes_[f];
            if (end > binary_.size()) return false;
            function.words.resize(function_sizes_[f] / 4);
            if (!function.words.empty()) {
                std::memcpy(function.words.data(), binary_.data() + function.rom_offset, function_sizes_[f]);
            }
        }
        return true;
    }

    Reader reader_;
    std::span<const std::uint8_t> binary_;
    const std::unordered_map<std::uint32_t, std::uint16_t>& base_sections_;
    ModuleContext& context_;
    Counts counts_{};
    std::size_t strings_start_ = 0;
    std::vector<std::uint32_t> function_sizes_;
};

}  // namespace

SymbolFileResult read_symbol_file(std::span<const std::uint8_t> symbol_file,
                                  std::span<const std::uint8_t> module_binary,
                                  const std::unordered_map<std::uint32_t, std::uint16_t>& base_sections_by_rom,
                                  ModuleContext& context) {
    context = ModuleContext{};
    if (symbol_file.size() < 12 || std::memcmp(symbol_file.data(), kMagic, sizeof(kMagic)) != 0) {
        return SymbolFileResult::not_a_symbol_file;
    }
    const std::uint32_t version = Reader(symbol_file).u32(8);
    if (version != kVersion) return SymbolFileResult::unknown_version;
    const SymbolFileResult result =
        SymbolFileParser(symbol_file, module_binary, base_sections_by_rom, context).parse();
    if (result != SymbolFileResult::success) context = ModuleContext{};
    return result;
}

}  // namespace recompiler
