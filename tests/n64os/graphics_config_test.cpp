/*
 * Checks that a default GraphicsConfig holds the expected values, that its equality covers the
 * listed settings, and that API numbers turn into display names. The first two tests work on local
 * objects. The name test goes through the installed renderer callbacks, which outlive a test, so
 * it installs an empty set at both ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "n64os/callbacks.hpp"
#include "n64os/graphics_config.hpp"

namespace {

using n64os::renderer::GraphicsConfig;

TEST(GraphicsConfigTest, StartsAtTheRuntimeDefaults) {
    const GraphicsConfig c;
    EXPECT_FALSE(c.developer_mode);
    EXPECT_EQ(c.display_width, 1280);
    EXPECT_EQ(c.display_height, 720);
    EXPECT_EQ(c.render_resolution, 0);
    EXPECT_EQ(c.graphics_api, 0);
    EXPECT_EQ(c.framebuffer_precision, 0);
    EXPECT_EQ(c.downsample_factor, 0);
}

// Every field takes part in the comparison: a change to any one of them makes the configs differ.
TEST(GraphicsConfigTest, EveryFieldTakesPartInTheComparison) {
    using Field = std::int32_t GraphicsConfig::*;
    // Pointers to members let one loop cover the integer settings. The table is kept by hand, so a
    // new field needs a row here to be covered.
    const Field fields[] = {
        &GraphicsConfig::render_resolution, &GraphicsConfig::window_mode,        &GraphicsConfig::display_index,
        &GraphicsConfig::display_width,     &GraphicsConfig::display_height,     &GraphicsConfig::display_refresh_rate,
        &GraphicsConfig::hud_layout,        &GraphicsConfig::spare_option,       &GraphicsConfig::aspect_ratio,
        &GraphicsConfig::antialiasing,      &GraphicsConfig::texture_filtering,  &GraphicsConfig::frame_rate_mode,
        &GraphicsConfig::graphics_api,      &GraphicsConfig::framebuffer_precision, &GraphicsConfig::frame_rate_limit,
        &GraphicsConfig::downsample_factor,
    };
    const GraphicsConfig base;
    EXPECT_TRUE(base == GraphicsConfig{});
    for (std::size_t i = 0; i < std::size(fields); i++) {
        GraphicsConfig changed;
        // The fresh object differs from base in this one field, so a comparison that skipped it
        // would report equal, and the printed index tells which one.
        changed.*fields[i] += 1;
        EXPECT_FALSE(base == changed) << "field " << i;
    }
    GraphicsConfig developer;
    developer.developer_mode = true;
    EXPECT_FALSE(base == developer);
}

TEST(GraphicsConfigTest, ApiNamesAreFixedUnlessTheFrontEndNamesThem) {
    n64os::install_renderer_callbacks({});
    struct Case {
        std::int32_t api;
        const char* name;
    } cases[] = {{0, "Auto"}, {1, "D3D12"}, {2, "Vulkan"}, {3, "Metal"}, {7, "[Unknown graphics API]"},
                 {-1, "[Unknown graphics API]"}};
    for (const Case& c : cases) {
        EXPECT_EQ(n64os::renderer::api_display_name(c.api), c.name) << c.api;
    }

    n64os::RendererCallbacks named;
    // An installed callback takes precedence over the built-in names: 2 gives "API 2" here, where
    // the table above expects "Vulkan".
    named.api_name = [](std::string& out, n64os::renderer::GraphicsApi api) {
        out = "API " + std::to_string(static_cast<int>(api));
    };
    n64os::install_renderer_callbacks(named);
    EXPECT_EQ(n64os::renderer::api_display_name(2), "API 2");
    n64os::install_renderer_callbacks({});
}

}  // namespace
