#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "recomp/config/config.hpp"
#include "recomp/register_context.hpp"
#include "recomp/runtime_state.hpp"

// The base exports through which mod code asks for its configuration values, its identity and
// version, the save file, folder paths and the state of its dependencies. Registered once at
// start; called from mod code on game threads.
namespace recomp::mods {

// What the exports ask of the mod manager about the calling mod (by its index among the opened
// mods). Each answer is taken under the runtime's mod mutex (and, for configuration values, the
// manager's configuration mutex) by the implementation; the exports hold no lock of their own.
class ModInterfaceQueries {
public:
    // The stored value, else the option's default, else none (also for an unknown mod or option).
    virtual config::ConfigValue get_config_value(std::size_t mod_index, const std::string& option_id) const = 0;
    virtual ProjectVersion get_mod_version(std::size_t mod_index) const = 0;
    virtual std::string get_mod_id(std::size_t mod_index) const = 0;
    // The mod's zip file or folder.
    virtual std::filesystem::path get_mod_file_path(std::size_t mod_index) const = 0;
    // 0 met, 1 not declared by the mod, 2 no loaded mod has that id, 3 the loaded one is older.
    virtual std::uint32_t get_dependency_status(std::size_t mod_index, const std::string& dependency_id) const = 0;

protected:
    ~ModInterfaceQueries() = default;
};

// Installs the queries the exports use (null: every mod is unknown, its id empty). Called while no
// mod code runs; the object outlives every call of the exports.
void set_mod_interface_queries(const ModInterfaceQueries* queries);

// The zero-terminated string at N64 address `vram`, read byte by byte up to the zero byte; a
// string that reaches the end of RDRAM's window ends there, one that starts outside it is empty.
std::string read_mod_string(const std::uint8_t* rdram, std::uint32_t vram);
// Copies `text` and a zero byte into a new recomp heap block of (length + 16) & ~15 bytes and sets
// v0 to its N64 address; the mod frees it. v0 = 0 when the heap has no room.
void return_mod_string(std::uint8_t* rdram, RegisterContext* ctx, const std::string& text);

// Registers the exports; once, at start, before any game runs.
void register_mod_api_exports();

}  // namespace recomp::mods
