#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "n64os/graphics_config.hpp"

// The PC settings: the user's choices the port adds to the game, in one process-wide record,
// loaded at start-up from "zentorik_pc_settings.json" in the configuration folder, applied to
// their consumers (the runtime's graphics configuration, the free camera, draw distance, cheats,
// autosave, the master volume, the language) and saved after every change.
//
// Threads: init and load run on the main thread before any other thread uses the settings;
// afterwards only the PC menu and apply_profile (the graphics thread) read and change them, so the
// record has no lock. Consumers receive copies through their own thread-safe setters.
namespace zentorik::settings {

inline constexpr int kPcSettingsVersion = 14;

struct PcSettings {
    n64os::renderer::GraphicsConfig graphics;
    float draw_distance = 1.0f;
    float model_lod_distance = 5.0f;
    bool autosave = true;
    bool infinite_health = false;
    bool infinite_lives = false;
    bool first_race_torpedo = false;
    bool modern_camera = false;
    bool capture_mouse = false;
    bool invert_x = false;
    bool invert_y = false;
    float stick_speed = 120.0f;
    float mouse_sensitivity = 0.15f;
    bool show_fps = true;
    float master_volume = 1.0f;
    std::string language_code = "ja";
    std::filesystem::path path;
};

// The process-wide record (see the thread note above).
PcSettings& pc_settings();

// Start-up: seeds the record from the runtime and the user's locale, reads the file (or, at a
// first start, takes the first-start values and writes the file), and applies everything.
void init(const std::filesystem::path& config_folder);
// Reads the file into the record, each member on its own: every valid value is taken, an absent
// member keeps its seeded value, and every bad member is named and takes the first start's value
// (all of them when the file is no JSON object). A damaged file is reported and set aside;
// load_file then returns true, and init saves the values it kept in a fresh file, so that the next
// start does not begin as a first start.
void load();
bool load_file();
// Writes the file from the record; a failure is reported on standard error.
void save();
// The "Modern" (true) or "Original" (false) profile: set, applied and saved.
void apply_profile(bool modern);

// The (value, string) tables the file stores enumerations through. Reading takes the first pair
// whose string matches exactly, else the first pair's value; writing the first pair whose value
// matches, else the first pair's string.
struct EnumName {
    std::int32_t value;
    const char* name;
};
using EnumTable = std::span<const EnumName>;
extern const EnumTable kFrameRateModes, kWindowModes, kRenderResolutions, kAspectRatios, kHudLayouts,
    kAntialiasingModes, kTextureFilters;
std::int32_t enum_from_name(EnumTable table, const std::string& name);
const char* enum_to_name(EnumTable table, std::int32_t value);

}  // namespace zentorik::settings
