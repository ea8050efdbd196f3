#include "input/input_settings.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "input/input_bindings.hpp"
#include "settings/settings_file.hpp"

namespace zentorik::input {
namespace {

using nlohmann::json;
using settings::read_bool;
using settings::read_integer;

constexpr int kFileVersion = 3;
constexpr const char* kWhat = "input settings";

std::filesystem::path g_path;  // written by init only, before any other thread exists

void set_background_hint(bool enabled) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, enabled ? "1" : "0");
}

// Needs the bindings mutex. Reads in the file's order; an exception leaves what was stored so far.
void read_root(const json& root) {
    settings::require_object(root, "the input settings");
    if (auto it = root.find("background_gamepad_input"); it != root.end()) {
        store_background_flag(read_bool(*it, "background_gamepad_input"));
    }
    if (auto it = root.find("stick_dead_zone_percent"); it != root.end()) {
        std::int64_t percent = read_integer(*it, "stick_dead_zone_percent");
        store_dead_zone(static_cast<int>(std::clamp<std::int64_t>(percent, 0, 50)));
    }
    auto bindings = root.find("bindings");
    if (bindings == root.end() || !bindings->is_object()) {
        return;
    }
    BindingTable& table = bindings_locked();
    for (std::size_t action = 0; action < kActionCount; action++) {
        auto entry = bindings->find(action_key(action));
        if (entry == bindings->end()) {
            continue;
        }
        settings::require_object(*entry, action_key(action));
        std::int64_t keyboard = table[action].keyboard;
        std::int64_t gamepad = table[action].gamepad;
        if (auto k = entry->find("keyboard"); k != entry->end()) {
            keyboard = read_integer(*k, "keyboard");
        }
        if (auto g = entry->find("gamepad"); g != entry->end()) {
            gamepad = read_integer(*g, "gamepad");
        }
        if (keyboard >= 0 && keyboard < kScancodeLimit) {
            table[action].keyboard = static_cast<std::int32_t>(keyboard);
        }
        if (gamepad >= 0 && gamepad < static_cast<std::int64_t>(kGamepadSourceCount)) {
            table[action].gamepad = static_cast<std::uint8_t>(gamepad);
        }
    }
}

}  // namespace

std::filesystem::path settings_path() { return g_path; }

void init(const std::filesystem::path& config_folder) {
    g_path = config_folder / std::filesystem::path(std::u8string(u8"zentorik_input_settings.json"));
    if (settings::settings_file_exists(g_path)) {
        load_settings();
        set_background_hint(background_input_enabled());
        return;
    }
    load_settings();
    store_background_flag(true);
    set_background_hint(true);
    std::lock_guard lock(bindings_mutex());
    save_settings();
}

void load_settings() {
    std::lock_guard lock(bindings_mutex());
    bindings_locked() = default_bindings();
    store_background_flag(false);
    store_dead_zone(25);
    if (g_path.empty()) {
        return;
    }
    try {
        json root;
        if (!settings::parse_settings_file(g_path, root)) {
            return;
        }
        read_root(root);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Unable to load input settings: %s\n", e.what());
        settings::keep_damaged_settings_file(g_path, kWhat);
    }
}

void save_settings() {
    if (g_path.empty()) {
        return;
    }
    json root;
    root["version"] = kFileVersion;
    root["background_gamepad_input"] = background_input_enabled();
    root["stick_dead_zone_percent"] = stick_dead_zone();
    const BindingTable& table = bindings_locked();
    json& bindings = root["bindings"];
    for (std::size_t action = 0; action < kActionCount; action++) {
        bindings[action_key(action)] = {{"keyboard", table[action].keyboard}, {"gamepad", table[action].gamepad}};
    }
    settings::write_settings_file(g_path, root, kWhat);
}

}  // namespace zentorik::input
