#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "recomp/register_context.hpp"

// The game registry: the games the runtime can host, the current game, and the start and quit
// requests that move the runtime-wide game status.
namespace recomp {

// The save hardware of a game. Any other value behaves like none.
enum class SaveType : std::int32_t {
    none = 0,
    eeprom_4kbit = 1,
    eeprom_16kbit = 2,
    sram = 3,
    flash = 4,
    all_kinds = 5,
};

// Save buffer size in bytes, whether the EEPROM calls are allowed, and the EEPROM probe's answer.
std::size_t save_buffer_size(SaveType type);
bool eeprom_allowed(SaveType type);
std::int32_t eeprom_probe_answer(SaveType type);

struct GameRegistration;
using RomPatchCallback = std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t> rom,
                                                                 const GameRegistration& game,
                                                                 const std::string& game_mode_id)>;

// One hosted game; copied whole into the registry.
struct GameRegistration {
    std::uint64_t rom_digest = 0;      // XXH3-64 of the only accepted ROM image
    std::string internal_name;
    std::string display_name;          // must not be empty
    std::string game_id;               // registry key; stem of the stored ROM and save file names
    std::string mod_game_id;           // empty: the game takes no mods
    SaveType save_type = SaveType::none;
    RomPatchCallback rom_patch_callback;
    bool rom_patch_enabled = false;
    std::int64_t entry_vram = 0;       // sign-extended N64 address of the boot copy and entry
    RecompiledFunction* entry_function = nullptr;
    RecompiledFunction* thread_start_callback = nullptr;  // run on every new game thread's context
    RecompiledFunction* boot_callback = nullptr;          // run after every boot copy
    std::filesystem::path stored_rom_path;                // empty: config folder / stored_rom_file_name
};

// Stores a copy under game_id; an id already registered keeps its first registration. An empty
// display name is reported and ends the process with status 1. Main thread, before the runtime
// starts; takes the registry mutex.
bool register_game(const GameRegistration& registration);

// A copy of the registration of id, or nothing. Any thread; takes the registry mutex.
std::optional<GameRegistration> find_registration(const std::string& game_id);
// True when some registration names a mod game id. Any thread; takes the registry mutex.
bool any_game_takes_mods();

// The current game id (std::bad_optional_access when none is set) and game mode id. Any
// thread; take the current-game mutex.
std::string running_game_id();
std::string running_game_mode_id();

// Front-end (VI Thread): makes game_id the current game and sets the status to running. Ignored
// once quit has been requested, so a start that races a quit cannot boot a game after it.
void launch_registered_game(const std::string& game_id, const std::string& game_mode_id);

// Front-end (main thread's event pump, menus): sets the quit flag, moves the status from none to
// quit_before_start, wakes the status and reset waiters, and clears the current game id.
void request_quit();


// game_id followed by ".z64".
std::string stored_rom_file_name(const GameRegistration& registration);

// The whole file, or an empty vector when it cannot be opened or read.
std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path);

// The XXH3-64 digest that identifies a ROM image.
std::uint64_t rom_digest(std::span<const std::uint8_t> bytes);

}  // namespace recomp
