#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>

#include "opal/presets.hpp"

// Preset files: the four preset libraries of a graphics state as one JSON object
// {"materials", "drawCalls", "lights", "scenes"}, each an object from preset name to the preset's
// JSON form. Written and read only by the developer tools, on the Gfx Thread.
namespace Opal {

class GraphicsState;

struct PresetLibraries {
    MaterialPresetLibrary materials;
    std::map<std::string, PresetDrawCall> drawCalls;
    LightPresetLibrary lights;
    ScenePresetLibrary scenes;
};

// Reads a preset file's bytes whole: false with a message in error when anything in it cannot
// be read (malformed JSON, a value of the wrong type, a material without its description), and
// out is then left as it was.
bool parsePresetFile(std::span<const std::uint8_t> bytes, PresetLibraries& out, std::string& error);
std::string serializePresetFile(const PresetLibraries& libraries);

// Loads a preset file. A file that cannot be read is reported on the standard error stream, a
// damaged one is also set aside as path + ".damaged" (platform::set_damaged_file_aside, so that a
// later save cannot replace it), and out
// is left as it was: the libraries keep what they held (at start, empty).
bool loadPresetFile(const std::filesystem::path& path, PresetLibraries& out, std::string& error);
// Writes the libraries durably; false with the reason in error.
bool savePresetFile(const std::filesystem::path& path, const PresetLibraries& libraries, std::string& error);

// The graphics state's libraries, and installing new ones (the draw-call matches computed from
// the old ones are dropped).
PresetLibraries presetLibrariesOf(const GraphicsState& state);
void installPresetLibraries(GraphicsState& state, PresetLibraries libraries);

}  // namespace Opal
