#pragma once

#include "opal/application_services/host_utilities.hpp"
#include "opal/application_services/user_configuration.hpp"

// The user configuration file "opal.json" in the renderer's user folder, as set-up settles it and
// the Application saves it. Used only when the host asks for it and there is a user folder.
// Graphics thread only.
namespace Opal {

enum class ConfigurationFileState {
    NotUsed,  // the host turned the file off, or there is no user folder: nothing read or written
    Read,     // read and validated
    Created,  // there was none: written with the configuration as it is
    Damaged,  // not a configuration: reported and set aside as ".damaged" (platform::
              // set_damaged_file_aside), defaults used; a save writes a new file
    Kept,     // unreadable, or damaged and it could not be set aside: reported and left where it
              // is, defaults used; the owner must not save over it
};

// Reads and validates the file into config, or creates it. A damaged file is never overwritten
// (its JSON error is printed by the reader, then one line naming where the file was kept).
ConfigurationFileState loadConfigurationFile(const UserPaths& paths, bool useConfigurationFile,
                                             UserConfiguration& config);

// Replaces the file durably with config; false when the file is not used, the folder cannot be
// made or the write failed (reported on standard error).
bool saveConfigurationFile(const UserPaths& paths, bool useConfigurationFile, const UserConfiguration& config);

}  // namespace Opal
