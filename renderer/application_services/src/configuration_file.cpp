/*
 * Loads the user's settings at start and writes them back, and reports how the load went so that
 * the caller knows whether a later save is allowed. A missing file is created from the values
 * passed in, and a damaged one is first set aside. When the result is Kept, the file on disk must
 * not be overwritten. The save itself does not check this, so the caller has to remember the
 * state.
 */
#include "opal/application_services/configuration_file.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/durable_file.hpp"

namespace Opal {

ConfigurationFileState loadConfigurationFile(const UserPaths& paths, bool useConfigurationFile,
                                             UserConfiguration& config) {
    if (!useConfigurationFile || paths.isEmpty()) return ConfigurationFileState::NotUsed;
    std::error_code error;
    // An error while checking counts as "exists". Otherwise a file that merely cannot be examined
    // would look absent and be replaced by the save below.
    const bool exists = std::filesystem::exists(paths.configurationPath, error) || error;
    std::ifstream input;
    if (exists) input.open(paths.configurationPath, std::ios::binary);
    if (!input.is_open()) {
        if (exists) {
            // There, but not readable: keep it, and never replace what cannot be seen.
            std::fprintf(stderr,
                         "The configuration file %s cannot be read; it is kept, the defaults are used and "
                         "the configuration is not saved over it.\n",
                         pathText(paths.configurationPath).c_str());
            config = UserConfiguration();
            return ConfigurationFileState::Kept;
        }
        // Nothing has changed config yet, so the new file receives the caller's values.
        saveConfigurationFile(paths, useConfigurationFile, config);
        return ConfigurationFileState::Created;
    }
    const bool read = config.readFromStream(input);
    config.validate();
    if (!read) {
        // Closed before the file is set aside, because Windows can refuse to move a file that is
        // still open.
        input.close();
        const std::filesystem::path aside = platform::set_damaged_file_aside(paths.configurationPath);
        if (aside.empty()) {
            std::fprintf(stderr,
                         "The configuration file %s is damaged and could not be kept aside; it stays as it is, "
                         "the defaults are used and the configuration is not saved over it.\n",
                         pathText(paths.configurationPath).c_str());
            return ConfigurationFileState::Kept;
        }
        std::fprintf(stderr, "The configuration file %s is damaged; it was kept as %s and the defaults are used.\n",
                     pathText(paths.configurationPath).c_str(), pathText(aside).c_str());
        return ConfigurationFileState::Damaged;
    }
    return ConfigurationFileState::Read;
}

bool saveConfigurationFile(const UserPaths& paths, bool useConfigurationFile, const UserConfiguration& config) {
    if (!useConfigurationFile || paths.isEmpty()) return false;
    try {
        if (!createDirectories(paths.userFolder)) return false;
    } catch (const std::filesystem::filesystem_error& failure) {
        std::fprintf(stderr, "The user folder cannot be made: %s\n", failure.what());
        return false;
    }
    // The text is built in memory first, so a failed serialization returns before the existing
    // file is touched.
    std::ostringstream text;
    if (!config.writeToStream(text)) return false;
    const std::string bytes = text.str();
    std::string reason;
    if (!platform::write_file_durably(
            paths.configurationPath,
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), &reason)) {
        std::fprintf(stderr, "The configuration file cannot be written: %s\n", reason.c_str());
        return false;
    }
    return true;
}

}  // namespace Opal
