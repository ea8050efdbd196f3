/*
 * Checks how the runtime's GraphicsConfig, which holds plain integers, is written into a
 * UserConfiguration, and how scale and width are derived from the result. The mapping updates an
 * existing configuration in place, so the tests seed it with recognisable values and then look at
 * what changed and what stayed. The last two tests cover the graphics API numbering in both
 * directions and the calculations that depend on window size and aspect ratio.
 */
#include "renderer_context/graphics_config_mapping.hpp"

#include <gtest/gtest.h>

namespace {

using n64os::renderer::GraphicsConfig;
using Config = Opal::UserConfiguration;
namespace r = zentorik::renderer;

TEST(RendererContextMapping, RenderResolutionAndDownsampling) {
    struct Case {
        std::int32_t resolution, downsample;
        Config::Resolution mode;
        double multiplier;
        std::int32_t downsampleOut;
    };
    // In the Manual rows the multiplier is a base scale times the downsampling factor: resolutions
    // 0, 1 and 3 have bases 1, 2 and 4, so {3, 2} gives 4 * 2 = 8.0 and {1, 0} gives 2 * 1 = 2.0.
    const Case cases[] = {
        {0, 3, Config::Resolution::Manual, 3.0, 3},
        {1, 0, Config::Resolution::Manual, 2.0, 1},  // a factor below 1 counts as 1
        {1, 2, Config::Resolution::Manual, 4.0, 2},
        {2, 4, Config::Resolution::WindowIntegerScale, 7.5, 1},  // the multiplier stays
        {3, 2, Config::Resolution::Manual, 8.0, 2},
        {4, 2, Config::Resolution::Original, 7.5, 5},  // unknown: nothing changes
        {-1, 2, Config::Resolution::Original, 7.5, 5},
    };
    for (const Case& c : cases) {
        Config config;
        // No mapped row produces Original, 7.5 or 5, so finding these values afterwards proves
        // that the field was not written.
        config.resolution = Config::Resolution::Original;
        config.resolutionMultiplier = 7.5;
        config.downsampleMultiplier = 5;
        GraphicsConfig graphics;
        graphics.render_resolution = c.resolution;
        graphics.downsample_factor = c.downsample;
        r::map_graphics_config(config, graphics);
        EXPECT_EQ(config.resolution, c.mode) << c.resolution;
        EXPECT_EQ(config.resolutionMultiplier, c.multiplier) << c.resolution;
        EXPECT_EQ(config.downsampleMultiplier, c.downsampleOut) << c.resolution;
    }
}

TEST(RendererContextMapping, EveryOtherSettingAndWhatIsLeftAlone) {
    Config config;
    // Kept at D3D12 although graphics_api is set to 2 below, which requested_graphics_api turns
    // into Vulkan: map_graphics_config leaves the API choice alone.
    config.graphicsAPI = Config::GraphicsAPI::D3D12;
    config.developerMode = true;
    config.aspectTarget = 2.0;
    config.upscale2D = Config::Upscale2D::All;
    config.hardwareResolve = Config::HardwareResolve::Disabled;
    config.idleWorkActive = false;
    GraphicsConfig graphics;
    graphics.hud_layout = 1;
    graphics.aspect_ratio = 2;
    graphics.antialiasing = 3;
    graphics.texture_filtering = 1;
    graphics.frame_rate_mode = 2;
    graphics.frame_rate_limit = 5;  // unclamped here
    graphics.framebuffer_precision = 2;
    graphics.graphics_api = 2;
    r::map_graphics_config(config, graphics);
    EXPECT_EQ(config.extAspectRatio, Config::AspectRatio::Manual);
    // This is 16/9 rounded to single precision and widened to double. The comparison is exact, so
    // computing the ratio in double would fail here.
    EXPECT_EQ(config.extAspectTarget, 1.7777777910232544);
    EXPECT_EQ(config.aspectRatio, Config::AspectRatio::Manual);
    EXPECT_EQ(config.antialiasing, Config::Antialiasing::MSAA8X);
    EXPECT_FALSE(config.threePointFiltering);
    EXPECT_EQ(config.refreshRate, Config::RefreshRate::Manual);
    EXPECT_EQ(config.refreshRateTarget, 5);
    EXPECT_EQ(config.displayBuffering, 1);
    EXPECT_EQ(config.internalColorFormat, Config::InternalColorFormat::Standard);
    EXPECT_EQ(config.graphicsAPI, Config::GraphicsAPI::D3D12);
    EXPECT_TRUE(config.developerMode);
    EXPECT_EQ(config.aspectTarget, 2.0);
    EXPECT_EQ(config.upscale2D, Config::Upscale2D::All);
    EXPECT_EQ(config.hardwareResolve, Config::HardwareResolve::Disabled);
    EXPECT_FALSE(config.idleWorkActive);

    // The second pass reuses the same config, so whatever the mapping skips still holds its value
    // from the first pass.
    graphics.hud_layout = 7;  // unknown HUD layout: the extended aspect stays
    // An unknown aspect ratio is treated differently from an unknown HUD layout: it resets the
    // setting, here from Manual to Original. The unknown antialiasing value 4 likewise resets
    // MSAA8X to None.
    graphics.aspect_ratio = 9;
    graphics.antialiasing = 4;
    graphics.texture_filtering = 0;
    graphics.frame_rate_mode = 1;
    graphics.framebuffer_precision = 0;
    r::map_graphics_config(config, graphics);
    EXPECT_EQ(config.extAspectRatio, Config::AspectRatio::Manual);
    EXPECT_EQ(config.aspectRatio, Config::AspectRatio::Original);
    EXPECT_EQ(config.antialiasing, Config::Antialiasing::None);
    EXPECT_TRUE(config.threePointFiltering);
    EXPECT_EQ(config.refreshRate, Config::RefreshRate::Display);
    EXPECT_EQ(config.internalColorFormat, Config::InternalColorFormat::Automatic);
    graphics.hud_layout = 2;
    r::map_graphics_config(config, graphics);
    EXPECT_EQ(config.extAspectRatio, Config::AspectRatio::Expand);
}

TEST(RendererContextMapping, GraphicsAPINumberings) {
    // Requested and runtime numbers agree for 1, 2 and 3. A number without an API, such as 8,
    // reads as Automatic, which is written back as 0.
    EXPECT_EQ(r::requested_graphics_api(1), Config::GraphicsAPI::D3D12);
    EXPECT_EQ(r::requested_graphics_api(2), Config::GraphicsAPI::Vulkan);
    EXPECT_EQ(r::requested_graphics_api(3), Config::GraphicsAPI::Metal);
    EXPECT_EQ(r::requested_graphics_api(0), Config::GraphicsAPI::Automatic);
    EXPECT_EQ(r::requested_graphics_api(8), Config::GraphicsAPI::Automatic);
    EXPECT_EQ(r::runtime_graphics_api(Config::GraphicsAPI::D3D12), 1);
    EXPECT_EQ(r::runtime_graphics_api(Config::GraphicsAPI::Vulkan), 2);
    EXPECT_EQ(r::runtime_graphics_api(Config::GraphicsAPI::Metal), 3);
    EXPECT_EQ(r::runtime_graphics_api(Config::GraphicsAPI::Automatic), 0);
}

TEST(RendererContextMapping, ResolutionScaleFactorAndLogicalWidth) {
    Config window;
    window.resolution = Config::Resolution::WindowIntegerScale;
    // The results fit a division by 240 that rounds up, with a minimum of 1: 720 / 240 is exactly
    // 3, and one more line gives 4.
    EXPECT_EQ(r::resolution_scale_factor(window, 720), 3.0f);
    EXPECT_EQ(r::resolution_scale_factor(window, 721), 4.0f);
    EXPECT_EQ(r::resolution_scale_factor(window, 100), 1.0f);
    EXPECT_EQ(r::resolution_scale_factor(window, 0), 1.0f);
    EXPECT_EQ(r::resolution_scale_factor(window, 0xFFFFFFFFu), 1.0f);  // the sum wraps, as unsigned
    Config manual;
    manual.resolution = Config::Resolution::Manual;
    manual.resolutionMultiplier = 2.5;
    EXPECT_EQ(r::resolution_scale_factor(manual, 720), 2.5f);
    Config original;
    original.resolution = Config::Resolution::Original;
    EXPECT_EQ(r::resolution_scale_factor(original, 720), 1.0f);

    Config expand;
    expand.aspectRatio = Config::AspectRatio::Expand;
    // A height of 0 gives the standard width, so the ratio is not computed from a division by
    // zero.
    EXPECT_EQ(r::logical_screen_width(expand, 1920, 0), 320.0f);
    // 240 * 1920 / 1080 = 426.67.
    EXPECT_FLOAT_EQ(r::logical_screen_width(expand, 1920, 1080), 426.6666667f);
    EXPECT_EQ(r::logical_screen_width(Config(), 1920, 1080), 320.0f);
    Config target;
    target.aspectRatio = Config::AspectRatio::Manual;
    target.aspectTarget = 2.0;
    // 240 * 2.0 = 480: with a manual aspect ratio the 1 by 1 window has no influence.
    EXPECT_EQ(r::logical_screen_width(target, 1, 1), 480.0f);
}

}  // namespace
