#pragma once

#include <map>
#include <string>

#include "settings/pc_settings.hpp"

namespace test::cartridge {

// The PC settings the drawn runs of the game on the cartridge start with, in process and as the
// program (its play test): the first start's choices, but drawn at the console's resolution,
// frame rate and aspect, in a 640 x 360 window. Lavapipe rasterises on the processor, and at the
// first start's 1280 x 720 and a frame per display refresh that took most of a run's time (the
// window's size alone, in which the picture is scaled and framed, took two fifths of the drawn
// runs' processor time); the game's modes and RDRAM are the same either way. The original camera,
// draw distance and character detail too: the in-process runs give the game the front-end's
// reset and autosave hooks alone, so there the game's own camera and distances play whatever the
// file says, and the program (whose main gives it all of them) shows the same pictures only with
// these (with the free camera its play framed the stage from farther back). (The program's
// first-start test keeps the user's first start.)
// graphics: members of "graphics" in place of the runs' own, name and JSON value ({"antialiasing",
// "\"MSAA2X\""}: a run that starts with a setting that the menu changes in another run).
inline std::string run_settings(const std::map<std::string, std::string>& graphics = {}) {
    std::map<std::string, std::string> members = {
        {"frame_rate_mode", "\"Original\""}, {"render_resolution", "\"Original\""}, {"aspect_ratio", "\"Original\""},
        {"hud_layout", "\"Full\""},          {"draw_distance", "1.0"},               {"model_lod_distance", "1.0"},
        {"display_width", "640"},            {"display_height", "360"}};
    for (const auto& [name, value] : graphics) members[name] = value;
    std::string text;
    for (const auto& [name, value] : members) text += (text.empty() ? "\"" : ",\"") + name + "\":" + value;
    return R"({"version":)" + std::to_string(zentorik::settings::kPcSettingsVersion) +
           R"(,"show_fps":false,"game":{"autosave":true},"camera":{"modern":false},"graphics":{)" + text + "}}";
}

}  // namespace test::cartridge
