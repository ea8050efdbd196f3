#pragma once

#include "opal/user_configuration.hpp"

// The user configuration's choice of graphics API on this host.
namespace Opal {

// Automatic resolves to Vulkan on this host (the Direct3D 12 path is reached through the
// compatibility layer, so no start tries it first); any other value is returned unchanged.
UserConfiguration::GraphicsAPI resolveGraphicsAPI(UserConfiguration::GraphicsAPI api);
// False for Metal only.
bool isGraphicsAPISupported(UserConfiguration::GraphicsAPI api);

}  // namespace Opal
