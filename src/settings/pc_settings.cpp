/*
 * Keeps one process-wide settings record and moves it between a JSON file, memory and the
 * subsystems that use it. init seeds the record from defaults, the renderer and the locale, lets
 * load_file lay the file's members over it, and then hands the values to their consumers. Reading
 * works with two records: the live one, and a copy with the first-start values that replaces
 * whatever cannot be read. Some consumers give back an adjusted value, which is stored in the
 * record so that a later save writes what is in force. The path must be set first, because
 * load_file and save do nothing while it is empty.
 */
#include "settings/pc_settings.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio/audio.hpp"
#include "camera/free_camera.hpp"
#include "cheats/cheats.hpp"
#include "draw_distance/draw_distance.hpp"
#include "localization/languages.hpp"
#include "platform/durable_file.hpp"
#include "reset_and_autosave/hook_flags.hpp"
#include "settings/settings_file.hpp"

namespace zentorik::settings {
namespace {

using nlohmann::json;

constexpr const char* kWhat = "PC settings";
// These must equal the numbers that kAntialiasingNames gives to "MSAA8X" and "MSAA4X", since init
// compares them with the value read through that table.
constexpr std::int32_t kMsaa8x = 3, kMsaa4x = 2;

constexpr std::array<EnumName, 3> kFrameRateModeNames{{{0, "Original"}, {1, "Display"}, {2, "Manual"}}};
constexpr std::array<EnumName, 2> kWindowModeNames{{{0, "Windowed"}, {1, "Fullscreen"}}};
constexpr std::array<EnumName, 4> kRenderResolutionNames{
    {{0, "Original"}, {1, "Original2x"}, {2, "Auto"}, {3, "Original4x"}}};
constexpr std::array<EnumName, 3> kAspectRatioNames{{{0, "Original"}, {1, "Expand"}, {2, "Manual"}}};
constexpr std::array<EnumName, 3> kHudLayoutNames{{{0, "Original"}, {1, "Clamp16x9"}, {2, "Full"}}};
constexpr std::array<EnumName, 4> kAntialiasingNames{{{0, "None"}, {1, "MSAA2X"}, {2, "MSAA4X"}, {3, "MSAA8X"}}};
// Two names share the value 1, so the file may say "Bilinear" or "Linear". Writing stops at the
// first match, so 1 is saved as "Bilinear"; swapping the pairs would change what is written.
constexpr std::array<EnumName, 3> kTextureFilterNames{{{0, "ThreePoint"}, {1, "Bilinear"}, {1, "Linear"}}};

PcSettings g_settings;

// Takes 64 bits so that a large number is limited before it is narrowed: 5000000000 within 60 to
// 360 gives 360, where narrowing first would have left an unrelated value.
std::int32_t clamped(std::int64_t value, std::int32_t lo, std::int32_t hi) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, lo, hi));
}

// An enumeration: absent gives fallback; any value that is not a listed string the first pair.
std::int32_t member_enum(const MemberReader& obj, const char* key, EnumTable table, std::int32_t fallback) {
    const json* value = obj.find(key);
    if (value == nullptr) {
        return fallback;
    }
    // Only strings are looked up. A number gives the first pair even when it equals a listed
    // value: "window_mode": 1 becomes 0, "Windowed". No error is recorded, so such a member does
    // not mark the file as damaged.
    return value->is_string() ? enum_from_name(table, value->get<std::string>()) : table[0].value;
}

void read_language(const MemberReader& language, PcSettings& s) {
    // A string here wins over "dialogue" and is taken unchecked; init later selects a language
    // from it and stores the selected language's own code.
    if (const json* code = language.find("code"); code != nullptr && code->is_string()) {
        s.language_code = code->get<std::string>();
        return;
    }
    // Reached only without a string "code". The integer 1 gives "en", 2 gives "ru" and the others
    // "ja"; a value of another type leaves the seeded language. save writes only "code", so this
    // form is gone after the next save.
    if (const json* dialogue = language.find("dialogue"); dialogue != nullptr && dialogue->is_number_integer()) {
        std::int64_t value = dialogue->get<std::int64_t>();
        s.language_code = value == 1 ? "en" : (value == 2 ? "ru" : "ja");
    }
}

// An enumeration is stored only when it lies in its range; the HUD layout only as 0 or 2. A member
// that cannot be read takes its value in first.
void read_graphics(const MemberReader& g, PcSettings& s, const PcSettings& first) {
    // An alias into s, so the c.* fallbacks below are the values the record held before this read.
    n64os::renderer::GraphicsConfig& c = s.graphics;
    // An absent member gives 1.0 here, not the value in s. No range is applied at this point;
    // apply_draw_distance later replaces both distances with the factors that draw_distance
    // returns.
    s.draw_distance = g.number("draw_distance", 1.0f, first.draw_distance);
    s.model_lod_distance = g.number("model_lod_distance", 5.0f, first.model_lod_distance);
    const std::int32_t frame_rate_mode = member_enum(g, "frame_rate_mode", kFrameRateModes, 0);
    if (frame_rate_mode >= 0 && frame_rate_mode <= 2) {
        c.frame_rate_mode = frame_rate_mode;
    }
    // An absent limit becomes 144, and a present one is pulled into range: 30 gives 60 and 1000
    // gives 360.
    c.frame_rate_limit = clamped(g.integer("frame_rate_limit", 144), 60, 360);
    const std::int32_t window_mode = member_enum(g, "window_mode", kWindowModes, c.window_mode);
    const std::int32_t render_resolution = member_enum(g, "render_resolution", kRenderResolutions, c.render_resolution);
    const std::int32_t aspect_ratio = member_enum(g, "aspect_ratio", kAspectRatios, c.aspect_ratio);
    const std::int32_t hud_layout = member_enum(g, "hud_layout", kHudLayouts, c.hud_layout);
    const std::int32_t antialiasing = member_enum(g, "antialiasing", kAntialiasingModes, c.antialiasing);
    const std::int32_t texture_filtering = member_enum(g, "texture_filtering", kTextureFilters, c.texture_filtering);
    // The table yields only 0 or 1, so a value outside the range can come only from the fallback,
    // which is already in c and simply stays there. The similar checks below work the same way.
    if (window_mode >= 0 && window_mode <= 1) {
        c.window_mode = window_mode;
    }
    // Only negative numbers and those beyond 32 bits are changed here; whether a display with this
    // index exists is not checked.
    c.display_index = clamped(g.integer("display_index", c.display_index), 0, INT32_MAX);
    c.display_width = clamped(g.integer("display_width", c.display_width), 320, 16384);
    c.display_height = clamped(g.integer("display_height", c.display_height), 240, 16384);
    c.display_refresh_rate = clamped(g.integer("display_refresh_rate", c.display_refresh_rate), 0, 1000);
    if (render_resolution >= 0 && render_resolution <= 3) {
        c.render_resolution = render_resolution;
    }
    if (aspect_ratio >= 0 && aspect_ratio <= 2) {
        c.aspect_ratio = aspect_ratio;
    }
    // "Clamp16x9" is a listed name with the value 1, yet it is not stored: the layout then stays
    // as it was before the read.
    if (hud_layout == 0 || hud_layout == 2) {
        c.hud_layout = hud_layout;
    }
    if (antialiasing >= 0 && antialiasing <= 3) {
        c.antialiasing = antialiasing;
    }
    if (texture_filtering >= 0 && texture_filtering <= 1) {
        c.texture_filtering = texture_filtering;
    }
}

// The first start's values (no file yet) over the seeded record s.
void take_first_start_values(PcSettings& s) {
    // Fields not set here, such as the volume and the language, keep what s holds. load_file
    // relies on this when it builds its fallback record from a copy of the live one.
    s.autosave = true;
    s.modern_camera = true;
    s.graphics.frame_rate_mode = 1;
    s.graphics.render_resolution = 2;
    s.graphics.aspect_ratio = 1;
    s.graphics.hud_layout = 2;
    s.draw_distance = 5.0f;
    s.model_lod_distance = 5.0f;
    s.show_fps = false;
}

// Reads every member on its own (see MemberReader): a member that is absent keeps its value in s,
// one that cannot be read (of another type, or inside an object of another type) takes its value
// in first, the first start's record.
void read_root(const MemberReader& root, PcSettings& s, const PcSettings& first) {
    // MemberReader::object returns nothing both for an absent member and for one of another type.
    // This tells the two apart: absent leaves s alone, another type takes the values in first. The
    // error itself is recorded by the object call that follows each check.
    const auto not_an_object = [&root](const char* key) {
        const json* value = root.find(key);
        return value != nullptr && !value->is_object();
    };
    s.show_fps = root.boolean("show_fps", s.show_fps, first.show_fps);
    // The limit is applied after the read, so 1.5 becomes 1.0 without counting as an error.
    s.master_volume = std::clamp(root.number("master_volume", s.master_volume, first.master_volume), 0.0f, 1.0f);
    if (not_an_object("game")) {
        s.autosave = first.autosave;
    }
    if (const auto game = root.object("game")) {
        s.autosave = game->boolean("autosave", s.autosave, first.autosave);
    }
    // Inside the object, a missing or unreadable cheat is off. When "cheats" is absent or no
    // object, the flags in s stay as they are.
    if (const auto cheats = root.object("cheats")) {
        s.infinite_health = cheats->boolean("infinite_health", false);
        s.infinite_lives = cheats->boolean("infinite_lives", false);
        s.first_race_torpedo = cheats->boolean("first_race_torpedo", false);
    }
    if (not_an_object("camera")) {
        s.modern_camera = first.modern_camera;
    }
    if (const auto camera = root.object("camera")) {
        s.capture_mouse = camera->boolean("capture_mouse", false);
        s.invert_x = camera->boolean("invert_x", false);
        s.invert_y = camera->boolean("invert_y", false);
        // Absent and unreadable differ here: a file without "modern" gets the old camera (false),
        // while "modern": "yes" gets the first-start value (true).
        s.modern_camera = camera->boolean("modern", false, first.modern_camera);
        s.mouse_sensitivity = std::clamp(camera->number("mouse_sensitivity", 0.15f), 0.02f, 1.0f);
        s.stick_speed = std::clamp(camera->number("stick_speed", 120.0f), 30.0f, 360.0f);
    }
    if (const auto language = root.object("language")) {
        read_language(*language, s);
    }
    // Replaces the whole graphics configuration, including the display fields, which first copied
    // from the record before the read.
    if (not_an_object("graphics")) {
        s.graphics = first.graphics;
        s.draw_distance = first.draw_distance;
        s.model_lod_distance = first.model_lod_distance;
    }
    if (const auto graphics = root.object("graphics")) {
        read_graphics(*graphics, s, first);
    }
}

void apply_camera() {
    const PcSettings& s = g_settings;
    // The order of the arguments matters: invert_y comes before capture_mouse and invert_x is
    // last. Swapping two of the flags would still compile.
    camera::set_settings(s.modern_camera, s.stick_speed, s.mouse_sensitivity, s.invert_y, s.capture_mouse, s.invert_x);
}

// Stores the returned factors in the record, so this must run before a save for the file to hold
// the values in use.
void apply_draw_distance() {
    g_settings.draw_distance = draw_distance::object_distance_factor(g_settings.draw_distance);
    g_settings.model_lod_distance = draw_distance::character_lod_factor(g_settings.model_lod_distance);
}

// The first language of the list that one of the user's preferred locales names (ignoring case
// and country), else the first language.
std::string locale_language_code() {
    // The list must not be empty, since its first entry is the answer when nothing matches.
    const auto& list = localization::languages();
    std::string code = list.front().code;
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (locales == nullptr) {
        return code;
    }
    bool found = false;
    // SDL ends the array with an entry whose language is null. The outer loop follows the user's
    // order of preference, so for a user who prefers "ru" and then "en", "ru" wins even if the
    // list names "en" earlier.
    for (SDL_Locale* l = locales; l->language != nullptr && !found; l++) {
        for (const localization::Language& language : list) {
            // Only the language part is compared, so "en" matches whatever country the locale
            // carries.
            if (SDL_strcasecmp(language.code.c_str(), l->language) == 0) {
                code = language.code;
                found = true;
                break;
            }
        }
    }
    // SDL hands over the locales as one allocation that the caller frees. code is a string of its
    // own, so it outlives them.
    SDL_free(locales);
    return code;
}

}  // namespace

// Spans over the constant arrays above, which live as long as the program. The extern declaration
// in the header gives these constants external linkage and lets the readers above use them before
// this point.
const EnumTable kFrameRateModes{kFrameRateModeNames}, kWindowModes{kWindowModeNames},
    kRenderResolutions{kRenderResolutionNames}, kAspectRatios{kAspectRatioNames}, kHudLayouts{kHudLayoutNames},
    kAntialiasingModes{kAntialiasingNames}, kTextureFilters{kTextureFilterNames};

// The comparison is case-sensitive: "original2x" is not "Original2x" and gives 0. The table needs
// at least one pair, because the fallback reads table[0].
std::int32_t enum_from_name(EnumTable table, const std::string& name) {
    for (const EnumName& pair : table) {
        if (name == pair.name) {
            return pair.value;
        }
    }
    return table[0].value;
}

// The result points to a string literal, so it stays valid and must not be freed. A window mode of
// 5, for example, is written as "Windowed".
const char* enum_to_name(EnumTable table, std::int32_t value) {
    for (const EnumName& pair : table) {
        if (pair.value == value) {
            return pair.name;
        }
    }
    return table[0].name;
}

// Gives the live record, not a copy. A change made through it reaches neither the consumers nor
// the file until it is applied and saved.
PcSettings& pc_settings() { return g_settings; }

void init(const std::filesystem::path& config_folder) {
    PcSettings& s = g_settings;
    s = PcSettings{};
    s.path = config_folder / std::filesystem::path(std::u8string(u8"zentorik_pc_settings.json"));
    s.graphics = n64os::renderer::current_graphics_config();
    // These two replace what the renderer reported, so its current frame rate mode and limit never
    // act as seeds.
    s.graphics.frame_rate_mode = 0;
    s.graphics.frame_rate_limit = 144;
    s.language_code = locale_language_code();
    platform::remove_stale_temporaries(s.path);  // what writes killed in an earlier run left

    // Must be asked before the first save, which creates the file. An unreadable entry or a folder
    // counts as existing, so it is not taken for a first start.
    const bool first_start = !settings_file_exists(s.path);
    if (first_start) {
        take_first_start_values(s);
    }
    // At a first start this finds no file and leaves the record as seeded. It must come before the
    // calls below, which pass the loaded values on.
    const bool rewrite = load_file();
    apply_camera();
    game_hooks::set_autosave_enabled(s.autosave);
    apply_draw_distance();
    cheats::set_flags(s.infinite_health, s.infinite_lives, s.first_race_torpedo);
    // Lowers 8x to 4x before the renderer gets the configuration, whether the 8x came from the
    // file or from the seed, and saves so that the file agrees.
    if (s.graphics.antialiasing == kMsaa8x) {
        s.graphics.antialiasing = kMsaa4x;
        save();
    }
    audio::set_master_volume(s.master_volume);
    // Selecting first and then reading the code back makes the record name the language actually
    // in use, not merely the one asked for.
    std::size_t index = localization::language_index(s.language_code);
    localization::select_language(index);
    s.language_code = localization::current_language().code;
    n64os::renderer::apply_graphics_config(s.graphics);
    // Comes last so that the new file holds the adjusted distances and the resolved language.
    if (first_start || rewrite) {
        save();
    }
}

// Changes only the record: nothing is applied, and the caller does not learn that a damaged file
// was set aside.
void load() { load_file(); }

bool load_file() {
    PcSettings& s = g_settings;
    if (s.path.empty()) {
        return false;
    }
    // Copied before the read touches s, so the fields without a first-start value fall back to
    // what the record held until now.
    PcSettings first = s;
    take_first_start_values(first);
    std::vector<std::string> errors;
    try {
        json root;
        // An absent file leaves s untouched; read errors arrive as exceptions in the handler
        // below.
        if (const SettingsFileRead read = parse_settings_file(s.path, kWhat, root); read != SettingsFileRead::parsed) {
            if (read == SettingsFileRead::not_a_file) {
                s = first;  // nothing can be read, and nothing is set aside
            }
            return false;
        }
        if (root.is_object()) {
            read_root(MemberReader(root, errors), s, first);
        } else {
            errors.push_back(std::string("the PC settings must be an object, not ") + root.type_name());
            s = first;
        }
    } catch (const std::exception& e) {
        errors.emplace_back(e.what());
        s = first;  // nothing of the file could be read
    }
    // One bad member is enough to set the file aside. With no errors the second call is not made,
    // so a good file stays in place and the result is false.
    return !errors.empty() && keep_damaged_settings_file(s.path, kWhat, errors);
}

// Builds the document anew from the record, so members of the old file that are not listed here
// disappear. The order of the assignments does not matter, as nlohmann::json sorts object keys.
void save() {
    const PcSettings& s = g_settings;
    if (s.path.empty()) {
        return;
    }
    const n64os::renderer::GraphicsConfig& c = s.graphics;
    json root;
    // Written only; read_root does not look at it.
    root["version"] = kPcSettingsVersion;
    root["game"]["autosave"] = s.autosave;
    root["cheats"] = {{"infinite_health", s.infinite_health},
                      {"infinite_lives", s.infinite_lives},
                      {"first_race_torpedo", s.first_race_torpedo}};
    // Floats are stored as doubles, so 0.15f appears as 0.15000000596046448 in the file and
    // narrows back to the same float when read.
    root["camera"] = {{"modern", s.modern_camera},         {"capture_mouse", s.capture_mouse},
                      {"invert_x", s.invert_x},            {"invert_y", s.invert_y},
                      {"stick_speed", s.stick_speed},      {"mouse_sensitivity", s.mouse_sensitivity}};
    root["show_fps"] = s.show_fps;
    root["master_volume"] = s.master_volume;
    root["language"]["code"] = s.language_code;
    // Enumerations go out as names, because member_enum accepts nothing but strings when reading
    // them back.
    root["graphics"] = {
        {"draw_distance", s.draw_distance},
        {"model_lod_distance", s.model_lod_distance},
        {"frame_rate_mode", enum_to_name(kFrameRateModes, c.frame_rate_mode)},
        {"frame_rate_limit", c.frame_rate_limit},
        {"window_mode", enum_to_name(kWindowModes, c.window_mode)},
        {"render_resolution", enum_to_name(kRenderResolutions, c.render_resolution)},
        {"aspect_ratio", enum_to_name(kAspectRatios, c.aspect_ratio)},
        {"hud_layout", enum_to_name(kHudLayouts, c.hud_layout)},
        {"antialiasing", enum_to_name(kAntialiasingModes, c.antialiasing)},
        {"texture_filtering", enum_to_name(kTextureFilters, c.texture_filtering)},
        {"display_index", c.display_index},
        {"display_width", c.display_width},
        {"display_height", c.display_height},
        {"display_refresh_rate", c.display_refresh_rate},
    };
    // The result can be dropped: a failed write is reported and remembered there for
    // write_pending_settings_files.
    write_settings_file(s.path, root, kWhat);
}

void apply_profile(bool modern) {
    PcSettings& s = g_settings;
    // Turns the choice into enumeration values: modern gives 1 for the frame rate mode and aspect
    // ratio, and 2 * 1 = 2, "Auto" and "Full", for resolution and HUD. Original gives 0
    // throughout. Volume, language, cheats and the other fields are left alone.
    const std::int32_t m = modern ? 1 : 0;
    s.autosave = modern;
    s.modern_camera = modern;
    s.graphics.frame_rate_mode = m;
    s.graphics.aspect_ratio = m;
    s.graphics.render_resolution = 2 * m;
    s.graphics.hud_layout = 2 * m;
    s.draw_distance = modern ? 5.0f : 1.0f;
    s.model_lod_distance = modern ? 5.0f : 1.0f;
    // Runs before save because it may change both distances in the record.
    apply_draw_distance();
    game_hooks::set_autosave_enabled(s.autosave);
    apply_camera();
    n64os::renderer::apply_graphics_config(s.graphics);
    save();
}

}  // namespace zentorik::settings
