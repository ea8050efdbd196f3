// Preset files of the developer tools: any bytes read or fail without a crash; a failed read
// leaves the libraries as they were; what is read is written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "opal/preset_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Opal::PresetLibraries libraries;
    libraries.materials["kept"].lightScale = 2.0f;
    const std::string before = Opal::serializePresetFile(libraries);
    std::string error;
    if (!Opal::parsePresetFile(std::span(data, size), libraries, error)) {
        if (error.empty() || Opal::serializePresetFile(libraries) != before) std::abort();
        return 0;
    }
    const std::string written = Opal::serializePresetFile(libraries);
    Opal::PresetLibraries read;
    if (!Opal::parsePresetFile(std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()), read,
                               error)) {
        std::abort();
    }
    if (Opal::serializePresetFile(read) != written) std::abort();
    return 0;
}
