#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// The Khronos validation layer under a program a test starts as a user starts it: loaded by the
// Vulkan loader's environment (no switch of the program's), its errors and warnings written to a
// log in the run's folder, synchronisation validation on where the test can spend its time.
namespace test {

inline std::filesystem::path validation_log(const std::filesystem::path& folder) { return folder / "validation.txt"; }

// Writes the layer's settings file into the folder and returns the variables that load the layer
// with it, for the program's environment.
inline std::vector<std::pair<std::string, std::string>> validation_layer_environment(const std::filesystem::path& folder,
                                                                                     bool synchronization) {
    std::filesystem::remove(validation_log(folder));
    std::ofstream(folder / "vk_layer_settings.txt") << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
                                                       "khronos_validation.report_flags = error,warn\n"
                                                       "khronos_validation.log_filename = "
                                                    << validation_log(folder).string() << "\n";
    std::vector<std::pair<std::string, std::string>> environment = {
        {"VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"}, {"VK_LAYER_SETTINGS_PATH", folder.string()}};
    if (synchronization) {
        environment.emplace_back("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT");
    }
    return environment;
}

// The messages the layer logged in the folder, each with the lines that follow it (none when the
// log is empty or absent). Each message begins with the identifier of the rule it reports.
inline std::vector<std::string> validation_messages(const std::filesystem::path& folder) {
    std::vector<std::string> messages;
    std::ifstream in(validation_log(folder));
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        const bool continued = line.front() == ' ' || line.front() == '\t';
        if (continued && !messages.empty()) {
            messages.back() += "\n" + line;
        } else {
            messages.push_back(line);
        }
    }
    return messages;
}

}  // namespace test
