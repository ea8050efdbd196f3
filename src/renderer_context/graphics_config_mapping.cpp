/*
 * Translates the runtime's numbered graphics settings into Opal's configuration and derives two
 * sizes from the result. map_graphics_config overwrites fields of a configuration in place, and
 * two small switches convert the graphics API number to Opal's enum and back. The last two
 * functions read a configuration together with the swap chain size, so their answers follow
 * whatever was mapped last. Nothing is stored here between calls.
 */
#include "renderer_context/graphics_config_mapping.hpp"

#include <algorithm>

namespace zentorik::renderer {

using Config = Opal::UserConfiguration;

void map_graphics_config(Config& config, const n64os::renderer::GraphicsConfig& graphics) {
    // At least 1, so a zero or negative factor cannot zero the multipliers below. With
    // render_resolution 1 and a factor of 2, the resolution multiplier becomes 4.0 and the
    // downsample multiplier 2.
    const std::int32_t d = std::max(graphics.downsample_factor, 1);
    switch (graphics.render_resolution) {
    case 0:  // Original
        config.resolution = Config::Resolution::Manual;
        config.resolutionMultiplier = d;
        config.downsampleMultiplier = d;
        break;
    case 1:  // Original2x
        config.resolution = Config::Resolution::Manual;
        config.resolutionMultiplier = static_cast<double>(2.0f * static_cast<float>(d));
        config.downsampleMultiplier = d;
        break;
    case 2:  // Auto
        // No multiplier is written here, because resolution_scale_factor takes this mode's scale
        // from the swap chain height. The downsample factor is ignored as well.
        config.resolution = Config::Resolution::WindowIntegerScale;
        config.downsampleMultiplier = 1;
        break;
    case 3:  // Original4x
        config.resolution = Config::Resolution::Manual;
        config.resolutionMultiplier = static_cast<double>(4.0f * static_cast<float>(d));
        config.downsampleMultiplier = d;
        break;
    // An unknown number leaves the resolution fields as they were, and hud_layout below behaves
    // the same way. The later settings fall back to a fixed choice instead.
    default: break;
    }
    switch (graphics.hud_layout) {
    case 0: config.extAspectRatio = Config::AspectRatio::Original; break;
    case 1:
        config.extAspectRatio = Config::AspectRatio::Manual;
        config.extAspectTarget = static_cast<double>(16.0f / 9.0f);
        break;
    case 2: config.extAspectRatio = Config::AspectRatio::Expand; break;
    default: break;
    }
    // Manual relies on the aspectTarget already in the configuration, which logical_screen_width
    // reads later.
    config.aspectRatio = graphics.aspect_ratio == 1   ? Config::AspectRatio::Expand
                         : graphics.aspect_ratio == 2 ? Config::AspectRatio::Manual
                                                      : Config::AspectRatio::Original;
    switch (graphics.antialiasing) {
    case 1: config.antialiasing = Config::Antialiasing::MSAA2X; break;
    case 2: config.antialiasing = Config::Antialiasing::MSAA4X; break;
    case 3: config.antialiasing = Config::Antialiasing::MSAA8X; break;
    default: config.antialiasing = Config::Antialiasing::None; break;
    }
    config.threePointFiltering = graphics.texture_filtering == 0;
    config.refreshRate = graphics.frame_rate_mode == 1   ? Config::RefreshRate::Display
                         : graphics.frame_rate_mode == 2 ? Config::RefreshRate::Manual
                                                         : Config::RefreshRate::Original;
    config.refreshRateTarget = graphics.frame_rate_limit;
    config.displayBuffering = 1;
    config.internalColorFormat = graphics.framebuffer_precision == 1   ? Config::InternalColorFormat::High
                                 : graphics.framebuffer_precision == 2 ? Config::InternalColorFormat::Standard
                                                                       : Config::InternalColorFormat::Automatic;
}

Config::GraphicsAPI requested_graphics_api(std::int32_t api) {
    switch (api) {
    case 1: return Config::GraphicsAPI::D3D12;
    case 2: return Config::GraphicsAPI::Vulkan;
    case 3: return Config::GraphicsAPI::Metal;
    default: return Config::GraphicsAPI::Automatic;
    }
}

// Undoes requested_graphics_api for the three named APIs. An unknown request such as 7 becomes
// Automatic there and comes back from here as 0.
std::int32_t runtime_graphics_api(Config::GraphicsAPI api) {
    switch (api) {
    case Config::GraphicsAPI::D3D12: return 1;
    case Config::GraphicsAPI::Vulkan: return 2;
    case Config::GraphicsAPI::Metal: return 3;
    default: return 0;
    }
}

float resolution_scale_factor(const Config& config, std::uint32_t swap_chain_height) {
    switch (config.resolution) {
    case Config::Resolution::WindowIntegerScale:
        if (swap_chain_height == 0) return 1.0f;
        // Rounds up to whole multiples of 240 lines: 720 gives 959 / 240 = 3, while 721 gives 960
        // / 240 = 4.
        return std::max(1.0f, static_cast<float>((swap_chain_height + 239u) / 240u));
    case Config::Resolution::Manual: return static_cast<float>(config.resolutionMultiplier);
    default: return 1.0f;
    }
}

float logical_screen_width(const Config& config, std::uint32_t swap_chain_width, std::uint32_t swap_chain_height) {
    double aspect = 4.0 / 3.0;
    if (config.aspectRatio == Config::AspectRatio::Expand) {
        // A zero height keeps 4:3 and avoids the division.
        if (swap_chain_height != 0)
            aspect = static_cast<double>(swap_chain_width) / static_cast<double>(swap_chain_height);
    } else if (config.aspectRatio == Config::AspectRatio::Manual) {
        aspect = config.aspectTarget;
    }
    // 4:3 gives 320, and an expanded 1920 x 1080 swap chain gives about 426.7.
    return static_cast<float>(aspect * 240.0);
}

}  // namespace zentorik::renderer
