#pragma once

// A module of one relocatable section at 0x80000000 for the recompiler's tests: the functions'
// words (host order) followed by data words (jump tables), all in the module binary.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mips_assembler.hpp"
#include "recompiler/instruction.hpp"
#include "recompiler/module_context.hpp"

namespace test {

inline constexpr std::uint32_t kModuleVram = 0x80000000;

struct ModuleFixture {
    recompiler::ModuleContext context;

    // Adds a function of these words at the end of the binary; returns its index.
    std::size_t add_function(const std::vector<std::uint32_t>& words, const std::string& name = "") {
        ensure_section();
        recompiler::ModuleFunction f;
        f.vram = kModuleVram + static_cast<std::uint32_t>(context.module_binary.size());
        f.rom_offset = static_cast<std::uint32_t>(context.module_binary.size());
        f.name = name;
        append(words);
        const std::vector<std::uint8_t> bytes = mips::big_endian_bytes(words);
        f.words.resize(words.size());
        if (!bytes.empty()) std::memcpy(f.words.data(), bytes.data(), bytes.size());
        const std::size_t index = context.functions.size();
        context.functions_by_vram[f.vram].push_back(index);
        context.functions.push_back(std::move(f));
        return index;
    }
    // Appends data words; returns their vram.
    std::uint32_t add_data(const std::vector<std::uint32_t>& words) {
        ensure_section();
        const std::uint32_t vram = kModuleVram + static_cast<std::uint32_t>(context.module_binary.size());
        append(words);
        return vram;
    }
    // The vram the next function or data word gets.
    std::uint32_t next_vram() const { return kModuleVram + static_cast<std::uint32_t>(context.module_binary.size()); }

    std::vector<recompiler::Instruction> instructions(std::size_t function) const {
        const recompiler::ModuleFunction& f = context.functions[function];
        std::vector<recompiler::Instruction> out;
        for (std::size_t i = 0; i < f.words.size(); i++) {
            out.push_back(recompiler::decode(__builtin_bswap32(f.words[i]), f.vram + 4 * static_cast<std::uint32_t>(i)));
        }
        return out;
    }

private:
    void ensure_section() {
        if (!context.sections.empty()) return;
        recompiler::ModuleSection s;
        s.vram = kModuleVram;
        s.name = "mod_section_0";
        s.relocatable = true;
        context.sections.push_back(std::move(s));
        context.all_reference_sections_relocatable = true;
        context.mod_mode = true;
    }
    void append(const std::vector<std::uint32_t>& words) {
        const std::vector<std::uint8_t> bytes = mips::big_endian_bytes(words);
        context.module_binary.insert(context.module_binary.end(), bytes.begin(), bytes.end());
        context.sections[0].size = static_cast<std::uint32_t>(context.module_binary.size());
    }
};

}  // namespace test
