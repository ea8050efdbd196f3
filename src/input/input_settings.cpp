#include "input/input_settings.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "input/input_bindings.hpp"
#include "platform/durable_file.hpp"
#include "settings/settings_file.hpp"

namespace zentorik::input {
namespace {

using nlohmann::json;

constexpr int kFileVersion = 3;
constexpr const char* kWhat = "input settings";

std::filesystem::path g_path;  // written by init only, before any other thread exists

void set_background_hint(bool enabled) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, enabled ? "1" : "0");
}

// Background gamepad input at a first start (no file yet), and for a file that cannot be read.
constexpr bool kFirstStartBackgroundInput = true;

// Needs the bindings mutex. Reads every member on its own (settings::MemberReader): a bad one is
// named and takes the first start's value, the others are read.
void read_root(const settings::MemberReader& root) {
    if (root.find("background_gamepad_input") != nullptr) {
        store_background_flag(root.boolean("background_gamepad_input", false, kFirstStartBackgroundInput));
    }
    if (root.find("stick_dead_zone_percent") != nullptr) {
        const std::int64_t percent = root.integer("stick_dead_zone_percent", 25);
        store_dead_zone(static_cast<int>(std::clamp<std::int64_t>(percent, 0, 50)));
    }
    const nlohmann::json* bindings_value = root.find("bindings");
    if (bindings_value == nullptr || !bindings_value->is_object()) {
        return;  // a "bindings" that is no object leaves every default in place
    }
    const auto bindings = root.object("bindings");
    BindingTable& table = bindings_locked();
    for (std::size_t action = 0; action < kActionCount; action++) {
        const auto entry = bindings->object(action_key(action));
        if (!entry) {
            continue;
        }
        const std::int64_t keyboard = entry->integer("keyboard", table[action].keyboard);
        const std::int64_t gamepad = entry->integer("gamepad", table[action].gamepad);
        if (keyboard >= 0 && keyboard < kScancodeLimit) {
            table[action].keyboard = static_cast<std::int32_t>(keyboard);
        }
        if (gamepad >= 0 && gamepad < static_cast<std::int64_t>(kGamepadSourceCount)) {
            table[action].gamepad = static_cast<std::uint8_t>(gamepad);
        }
    }
}

// Needs the bindings mutex. True when the file was damaged and set aside.
bool load_locked() {
    bindings_locked() = default_bindings();
    store_background_flag(false);
    store_dead_zone(25);
    if (g_path.empty()) {
        return false;
    }
    std::vector<std::string> errors;
    try {
        json root;
        if (const settings::SettingsFileRead read = settings::parse_settings_file(g_path, kWhat, root);
            read != settings::SettingsFileRead::parsed) {
            if (read == settings::SettingsFileRead::not_a_file) {
                store_background_flag(kFirstStartBackgroundInput);  // nothing can be read, and nothing is set aside
            }
            return false;
        }
        if (root.is_object()) {
            read_root(settings::MemberReader(root, errors));
        } else {
            errors.push_back(std::string("the input settings must be an object, not ") + root.type_name());
            store_background_flag(kFirstStartBackgroundInput);
        }
    } catch (const std::exception& e) {
        errors.emplace_back(e.what());
        store_background_flag(kFirstStartBackgroundInput);  // nothing of the file could be read
    }
    return !errors.empty() && settings::keep_damaged_settings_file(g_path, kWhat, errors);
}

}  // namespace

std::filesystem::path settings_path() { return g_path; }

void init(const std::filesystem::path& config_folder) {
    g_path = config_folder / std::filesystem::path(std::u8string(u8"zentorik_input_settings.json"));
    std::lock_guard lock(bindings_mutex());
    platform::remove_stale_temporaries(g_path);  // what writes killed in an earlier run left
    if (settings::settings_file_exists(g_path)) {
        // A damaged file was set aside: what could be read goes into a fresh one at once.
        if (load_locked()) {
            save_settings();
        }
        set_background_hint(background_input_enabled());
        return;
    }
    load_locked();
    store_background_flag(kFirstStartBackgroundInput);
    set_background_hint(kFirstStartBackgroundInput);
    save_settings();
}

void load_settings() {
    std::lock_guard lock(bindings_mutex());
    load_locked();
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
