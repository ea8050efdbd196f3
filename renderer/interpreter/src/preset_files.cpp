/*
 * Moves the four preset libraries (materials, draw calls, lights and scenes) between a JSON file
 * and the GraphicsState. Loading reads the file whole, parses it into a fresh PresetLibraries and
 * hands that over only when every section was accepted, so a failure leaves the caller's libraries
 * alone. Saving turns the libraries into text and writes that durably. Loading does not touch the
 * state: installPresetLibraries makes the presets take effect, and also drops the cached draw call
 * matches.
 */
#include "opal/preset_files.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "opal/graphics_state.hpp"
#include "opal/preset_json.hpp"
#include "platform/durable_file.hpp"

namespace Opal {

namespace {

// An absent section is accepted and leaves the map untouched. A section of the wrong type, or a
// preset that readJson refuses, throws, and parsePresetFile turns that into its error text, so one
// bad preset rejects the whole file.
template <typename Preset>
void readSection(const Json& file, const char* key, std::map<std::string, Preset>& out) {
    const auto it = file.find(key);
    if (it == file.end()) return;
    if (!it->is_object()) {
        throw std::runtime_error(std::string("\"") + key + "\" is not an object of named presets");
    }
    for (const auto& [name, value] : it->items()) {
        Preset preset;
        if (!readJson(value, preset)) {
            throw std::runtime_error(std::string("the preset \"") + name + "\" of \"" + key +
                                     "\" has no \"description\"");
        }
        out[name] = std::move(preset);
    }
}

template <typename Preset>
Json writeSection(const std::map<std::string, Preset>& presets) {
    Json section = Json::object();
    for (const auto& [name, preset] : presets) {
        Json value = Json::object();
        writeJson(value, preset);
        section[name] = std::move(value);
    }
    return section;
}

}  // namespace

bool parsePresetFile(std::span<const std::uint8_t> bytes, PresetLibraries& out, std::string& error) {
    try {
        const Json file = Json::parse(bytes.begin(), bytes.end());
        if (!file.is_object()) {
            error = "the top level is not an object";
            return false;
        }
        // Sections go into a local first: if "lights" throws after "materials" was read, out still
        // holds its old content.
        PresetLibraries read;
        readSection(file, "materials", read.materials);
        readSection(file, "drawCalls", read.drawCalls);
        readSection(file, "lights", read.lights);
        readSection(file, "scenes", read.scenes);
        out = std::move(read);
        return true;
    } catch (const std::exception& e) {  // the JSON library's errors and our own
        error = e.what();
        return false;
    }
}

std::string serializePresetFile(const PresetLibraries& libraries) {
    const Json file{{"materials", writeSection(libraries.materials)},
                    {"drawCalls", writeSection(libraries.drawCalls)},
                    {"lights", writeSection(libraries.lights)},
                    {"scenes", writeSection(libraries.scenes)}};
    return file.dump(4) + "\n";
}

bool loadPresetFile(const std::filesystem::path& path, PresetLibraries& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "it cannot be opened";
        std::fprintf(stderr, "The preset file %s could not be read: %s.\n", path.string().c_str(), error.c_str());
        return false;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (parsePresetFile(bytes, out, error)) return true;
    // Only content that was not accepted gets here; a file that cannot be opened has returned
    // above and stays where it is. The call fails whether or not the file could be kept aside.
    const std::filesystem::path aside = platform::set_damaged_file_aside(path);
    if (aside.empty()) {
        std::fprintf(stderr, "The preset file %s is damaged (%s) and could not be kept aside; the presets are left as they were.\n",
                     path.string().c_str(), error.c_str());
    } else {
        std::fprintf(stderr, "The preset file %s is damaged (%s); it was kept as %s and the presets are left as they were.\n",
                     path.string().c_str(), error.c_str(), aside.string().c_str());
    }
    return false;
}

bool savePresetFile(const std::filesystem::path& path, const PresetLibraries& libraries, std::string& error) {
    const std::string text = serializePresetFile(libraries);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return platform::write_file_durably(path, bytes, &error);
}

// The libraries are copied, so later changes to the state do not reach the result.
PresetLibraries presetLibrariesOf(const GraphicsState& state) {
    return {state.materialPresets, state.drawCallPresets.presets, state.lightPresets, state.scenePresets};
}

void installPresetLibraries(GraphicsState& state, PresetLibraries libraries) {
    state.materialPresets = std::move(libraries.materials);
    state.drawCallPresets.presets = std::move(libraries.drawCalls);
    // The cache holds copies of materials and answers worked out from the old presets, so it has
    // to go whenever either of the two libraries above is replaced.
    state.drawCallPresets.invalidate();
    state.lightPresets = std::move(libraries.lights);
    state.scenePresets = std::move(libraries.scenes);
}

}  // namespace Opal
