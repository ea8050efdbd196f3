#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "recomp/mods/code_handles.hpp"
#include "recomp/mods/mod_manager.hpp"
#include "recomp/sections.hpp"

// Hooked game functions: each game function that a mod hooks (and no mod replaces) is recompiled
// live from its MIPS code with calls to its hook slots, and its compiled host code is sent to the
// new copy by an absolute jump over its start. The Game Start Thread, under recomp::mods_mutex,
// before any game thread runs. The jumps stay for the life of the process.
namespace recomp::mods {

// The hooked functions of a pass, with their sections, relocations and hook slots.
struct HookRegenerationSet {
    struct Section {
        std::uint32_t rom = 0;
        std::uint32_t vram = 0;
        std::uint16_t game_section = 0;
        std::size_t first_function = 0;
        std::size_t first_relocation = 0;
        bool has_relocations = false;
    };
    struct Function {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    struct Relocation {
        std::uint32_t offset = 0;
        std::uint16_t target_section = 0;
        std::uint32_t target_offset = 0;
        std::uint32_t type = 0;
    };
    struct PatchedHook {
        std::size_t patch_section = 0;
        std::size_t function_index = 0;
        HookListEntry entry;
    };
    std::vector<Section> sections;
    std::vector<Function> functions;
    std::vector<Relocation> relocations;
    std::vector<RecompiledFunction*> host_functions;
    std::unordered_map<std::size_t, std::size_t> entry_hooks;   // function index -> slot
    std::unordered_map<std::size_t, std::size_t> return_hooks;  // function index -> slot
    std::vector<PatchedHook> patched_hooks;
};

// Regenerates the game functions of the sorted hook list and writes the jumps into them. Errors
// carry an empty mod id and load error 5.
void apply_hooks(ModManager& manager, std::vector<ModLoadErrorDetails>& errors, const std::vector<HookListEntry>& hooks,
                 const SectionsByRomMap& game_sections, const PatchedFunctionMap& patched,
                 std::span<const std::uint8_t> rom);

// Collects the game functions of the sorted hook list; false with one error at the first hook on
// a function that does not exist or cannot be hooked.
bool collect_hooked_game_functions(std::vector<ModLoadErrorDetails>& errors, const std::vector<HookListEntry>& hooks,
                                   const SectionsByRomMap& game_sections, const PatchedFunctionMap& patched,
                                   HookRegenerationSet& out);

// The recompiler's view of the set over the image its functions' words are read from.
void build_regeneration_context(recompiler::ModuleContext& context, const HookRegenerationSet& set,
                                std::span<const std::uint8_t> image);

// Recompiles the set with its hook calls, binds it into the game and sends each compiled function
// to its new copy; null when it does not compile or bind (no jump written then).
std::unique_ptr<ModCodeHandle> regenerate_hooked_functions(const HookRegenerationSet& set,
                                                           std::span<const std::uint8_t> image);

}  // namespace recomp::mods
