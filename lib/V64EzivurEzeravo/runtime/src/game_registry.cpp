/*
 * Keeps the registered games in a map by id and, under a second mutex, the game that is current.
 * launch_registered_game stores the id and mode, binds the game thread entry and sets the status
 * to running, which ends the wait in run_game_session; the session then looks the registration up
 * by that id. request_quit clears the id again. The remaining functions turn a save type into
 * sizes and EEPROM answers, and read and hash ROM files.
 */
#include "recomp/game_registry.hpp"

#include <fstream>
#include <map>
#include <mutex>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "n64os/callbacks.hpp"
#include "n64os/threads.hpp"
#include "recomp/game_session.hpp"
#include "recomp/mods/mod_manager.hpp"
#include "recomp/runtime_state.hpp"

namespace recomp {
namespace {

std::mutex g_registry_mutex;
std::map<std::string, GameRegistration> g_registry;

std::mutex g_current_game_mutex;
// Empty until a launch and again after a quit; the mode id keeps its last value.
std::optional<std::string> g_current_game_id;
std::string g_current_game_mode_id;

}  // namespace

// Sizes are in bytes: 4 kbit is 4096 / 8 = 512. all_kinds takes the largest size, so it can hold
// each of the others.
std::size_t save_buffer_size(SaveType type) {
    switch (type) {
        case SaveType::eeprom_4kbit: return 512;
        case SaveType::eeprom_16kbit: return 2048;
        case SaveType::sram: return 0x8000;
        case SaveType::flash: return 0x20000;
        case SaveType::all_kinds: return 0x20000;
        default: return 0;
    }
}

bool eeprom_allowed(SaveType type) {
    return type == SaveType::eeprom_4kbit || type == SaveType::eeprom_16kbit || type == SaveType::all_kinds;
}

std::int32_t eeprom_probe_answer(SaveType type) {
    switch (type) {
        case SaveType::eeprom_4kbit: return 1;
        case SaveType::eeprom_16kbit: return 2;
        case SaveType::all_kinds: return 2;
        default: return 0;
    }
}

bool register_game(const GameRegistration& registration) {
    if (registration.display_name.empty()) {
        n64os::report_error("Game display name was not set.");
        n64os::fatal_exit(__FILE__, __LINE__, "register_game", 1);
    }
    // The mods lock ends with this block, so it is not held together with the registry lock.
    if (!registration.mod_game_id.empty()) {
        std::lock_guard mods_lock(mods_mutex());
        mods::mod_manager().register_game_id(registration.mod_game_id);
    }
    std::lock_guard lock(g_registry_mutex);
    // emplace keeps an existing entry: a second registration under the same id is dropped, and the
    // result is still true.
    g_registry.emplace(registration.game_id, registration);
    return true;
}

std::optional<GameRegistration> find_registration(const std::string& game_id) {
    std::lock_guard lock(g_registry_mutex);
    auto it = g_registry.find(game_id);
    if (it == g_registry.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool any_game_takes_mods() {
    std::lock_guard lock(g_registry_mutex);
    for (const auto& [id, game] : g_registry) {
        if (!game.mod_game_id.empty()) {
            return true;
        }
    }
    return false;
}

// Throws std::bad_optional_access while no game is current; current_game_unless_quit relies on
// that to notice a quit.
std::string running_game_id() {
    std::lock_guard lock(g_current_game_mutex);
    return g_current_game_id.value();
}

std::string running_game_mode_id() {
    std::lock_guard lock(g_current_game_mutex);
    return g_current_game_mode_id;
}

void launch_registered_game(const std::string& game_id, const std::string& game_mode_id) {
    std::optional<GameRegistration> game = find_registration(game_id);
    if (game && !game->mod_game_id.empty() && !quit_requested()) {
        std::lock_guard mods_lock(mods_mutex());
        mods::mod_manager().set_latest_game_mode(game_mode_id);
    }
    std::lock_guard lock(g_current_game_mutex);
    // request_quit sets its flag before taking this mutex, so either the flag is seen here or the
    // quit clears the id after it was stored.
    if (quit_requested()) {
        return;
    }
    g_current_game_mode_id = game_mode_id;
    g_current_game_id = game_id;
    n64os::bind_game_thread_entry(run_game_thread_entry);
    set_game_status(GameStatus::running);
}

void request_quit() {
    set_quit_requested();
    // run_game_session waits while the status is none, so a quit before a launch must move it off
    // none.
    replace_game_status(GameStatus::none, GameStatus::quit_before_start);
    std::lock_guard lock(g_current_game_mutex);
    g_current_game_id.reset();
}


std::string stored_rom_file_name(const GameRegistration& registration) { return registration.game_id + ".z64"; }

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    // A file that is missing, empty or cut short gives an empty vector, which load_stored_rom
    // rejects by its size.
    if (!file) {
        return {};
    }
    std::streamoff size = file.tellg();
    if (size <= 0) {
        return {};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        return {};
    }
    return bytes;
}

std::uint64_t rom_digest(std::span<const std::uint8_t> bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

}  // namespace recomp
