#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "recomp/mods/code_handles.hpp"
#include "recomp/mods/error_codes.hpp"
#include "recomp/mods/mod_manager.hpp"

// Linking a placed mod to the game and to the other mods, and the jumps that send a compiled game
// function to other code. The Game Start Thread, under recomp::mods_mutex, before any game
// thread runs.
namespace recomp::mods {

// Binds the mod's calls into the game, its imports, event callbacks, hooks and section addresses,
// then points the game functions it replaces at its own. Stops at the first failure; what was done
// before stays until ModManager::unload_mods.
CodeLoadErrorCode resolve_mod_dependencies(ModManager& manager, ModRecord& mod, std::size_t mod_index,
                                           const PatchedFunctionMap& patched, std::string& detail);

// The 16 bytes at code with their first 12 replaced by "mov rax, target; jmp rax".
std::array<std::uint8_t, 16> absolute_jump_bytes(const void* code, const void* target);
// Writes that jump over the start of a compiled function's host code. False when the code's
// protection could not be changed (nothing is written then).
bool write_absolute_jump(RecompiledFunction* function, const void* target);

}  // namespace recomp::mods
