#pragma once

#include <cstdint>

#include "n64os/graphics_config.hpp"
#include "opal/application_services/user_configuration.hpp"

// How the runtime's graphics settings reach the renderer's configuration, and the values the
// renderer context derives from the renderer's state. Pure functions: the context calls them on
// the Gfx Thread with copies taken under the renderer's own locks.
namespace zentorik::renderer {

// The one place where a GraphicsConfig reaches the renderer's configuration. The graphics API,
// developer mode, aspect target, 2D upscaling, hardware resolve and idle work are not touched.
void map_graphics_config(Opal::UserConfiguration& config, const n64os::renderer::GraphicsConfig& graphics);

// The runtime's requested API (1 D3D12, 2 Vulkan, 3 Metal, else Automatic) in the renderer's terms.
Opal::UserConfiguration::GraphicsAPI requested_graphics_api(std::int32_t api);
// The renderer's chosen API (0 D3D12, 1 Vulkan, 2 Metal) in the runtime's numbering (else 0).
std::int32_t runtime_graphics_api(Opal::UserConfiguration::GraphicsAPI api);

// The scale of the internal resolution over the N64's: the integer window scale for the swap
// chain's height, the manual multiplier, or 1.
float resolution_scale_factor(const Opal::UserConfiguration& config, std::uint32_t swap_chain_height);

// The logical screen width the renderer draws at (240 lines high): the swap chain's aspect when
// expanded (4:3 with a zero height), the manual target, or 4:3.
float logical_screen_width(const Opal::UserConfiguration& config, std::uint32_t swap_chain_width,
                           std::uint32_t swap_chain_height);

}  // namespace zentorik::renderer
