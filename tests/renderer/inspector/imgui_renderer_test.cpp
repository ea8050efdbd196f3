// The interface renderer on lavapipe: each draw command keeps to its clip rectangle (scaled when the
// target is larger than the display), and the font atlas reaches the texture as ImGui built it.
#include <imgui.h>

#include <cstdlib>

#include "offscreen_target.hpp"
#include "opal/inspector/imgui_renderer.hpp"

namespace {

// Each test gets its own ImGui context and a renderer on the shared device. A test builds draw
// data with frame(), then passes it to renderer->draw inside an OffscreenTarget render callback
// and reads pixels back.
class ImGuiRendererTest : public ::testing::Test {
protected:
    ImGuiContext* context = nullptr;
    std::unique_ptr<Opal::ImGuiRenderer> renderer;

    void SetUp() override {
        ASSERT_NE(test::inspector_gpu(), nullptr) << "no Vulkan device with validation layers";
        // Drops messages left by earlier work, so that TearDown reports only what this test
        // caused.
        test::inspector_gpu()->log.take();
        context = ImGui::CreateContext();
        // A null name keeps ImGui from reading or writing a settings file in the working folder.
        ImGui::GetIO().IniFilename = nullptr;
        renderer = Opal::ImGuiRenderer::create(*test::inspector_gpu()->device, rhi::ShaderFormat::SPIRV,
                                               rhi::PixelFormat::R8G8B8A8_UNORM);
        ASSERT_NE(renderer, nullptr);
        renderer->setFontAtlas(*ImGui::GetIO().Fonts);
    }
    void TearDown() override {
        // The renderer goes while the context and its atlas still exist, and before the log is
        // read, so validation messages from its destruction fail the test too.
        renderer.reset();
        ImGui::DestroyContext(context);
        for (const std::string& message : test::inspector_gpu()->log.take()) ADD_FAILURE() << "Validation: " << message;
    }

    // One ImGui frame of size width x height whose foreground list is filled by fill.
    const ImDrawData& frame(float width, float height, const std::function<void(ImDrawList&)>& fill) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(width, height);
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        // The foreground list belongs to no window, so only the clip rectangles pushed by fill and
        // the display itself limit what is drawn.
        fill(*ImGui::GetForegroundDrawList());
        ImGui::Render();
        // The data belongs to the context and holds until the next NewFrame, so a test must draw
        // it before it calls frame() again.
        return *ImGui::GetDrawData();
    }
};

TEST_F(ImGuiRendererTest, EachCommandIsScissoredToItsClipRectangleScaledToTheTarget) {
    const ImDrawData& data = frame(64, 64, [](ImDrawList& list) {
        list.PushClipRect(ImVec2(16, 8), ImVec2(48, 40));
        // The rectangle covers the whole display, so only the clip rectangle can keep red out of
        // the rest of the target.
        list.AddRectFilled(ImVec2(0, 0), ImVec2(64, 64), IM_COL32(255, 0, 0, 255));
        list.PopClipRect();
        list.PushClipRect(ImVec2(0, 56), ImVec2(8, 64));
        list.AddRectFilled(ImVec2(0, 0), ImVec2(64, 64), IM_COL32(0, 255, 0, 255));
        list.PopClipRect();
    });
    test::OffscreenTarget target(128, 128);  // twice the display: clip rectangles scale with it
    target.render({0.0f, 0.0f, 1.0f, 1.0f}, [&](rhi::RenderCommandList& list, rhi::RenderFramebuffer& framebuffer) {
        renderer->draw(list, data, framebuffer);
    });
    struct Case {
        int x, y;
        std::uint8_t r, g, b;
    };
    // Clip edges are exclusive at the right and bottom: x 16 to 48 becomes 32 to 96, so 32 and 95
    // are red while 31 and 96 keep the blue clear colour. The green clip (0,56)-(8,64) becomes
    // (0,112)-(16,128), so (15,127) is inside and (16,120) and (8,111) are just outside.
    const Case cases[] = {
        {32, 16, 255, 0, 0},   {95, 79, 255, 0, 0},  // the red rectangle's corners (16,8)-(48,40) x 2
        {31, 16, 0, 0, 255},   {32, 15, 0, 0, 255}, {96, 79, 0, 0, 255}, {95, 80, 0, 0, 255},
        {0, 112, 0, 255, 0},   {15, 127, 0, 255, 0},  // the green corner at the bottom left
        {16, 120, 0, 0, 255},  {8, 111, 0, 0, 255},   {120, 4, 0, 0, 255},
    };
    for (const Case& c : cases) {
        const test::Pixel p = target.at(c.x, c.y);
        EXPECT_EQ(p.r, c.r) << c.x << "," << c.y;
        EXPECT_EQ(p.g, c.g) << c.x << "," << c.y;
        EXPECT_EQ(p.b, c.b) << c.x << "," << c.y;
    }
}

TEST_F(ImGuiRendererTest, TheFontAtlasIsSampledAsImGuiBuiltIt) {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // The pixels belong to the atlas and must not be freed here; they stay readable while the
    // atlas keeps its texture data.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ASSERT_GT(width, 0);
    const ImTextureID atlas = ImGui::GetIO().Fonts->TexID;
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    // Display, image and target all have the atlas's size, so each texel lands on exactly one
    // pixel and filtering mixes no neighbours.
    const ImDrawData& data = frame(w, h, [&](ImDrawList& list) {
        list.AddImage(atlas, ImVec2(0, 0), ImVec2(w, h), ImVec2(0, 0), ImVec2(1, 1), IM_COL32(255, 255, 255, 255));
    });
    test::OffscreenTarget target(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    target.render({0.0f, 0.0f, 0.0f, 1.0f}, [&](rhi::RenderCommandList& list, rhi::RenderFramebuffer& framebuffer) {
        renderer->draw(list, data, framebuffer);
    });
    // White texels of coverage a, blended over black, leave a in every colour channel.
    int wrong = 0, covered = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Four bytes a texel with alpha last: for a width of 512, texel (2,1) has its alpha at
            // (512 + 2) * 4 + 3 = 2059.
            const int a = pixels[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
            covered += a > 0 ? 1 : 0;
            // A difference of one is allowed for rounding in the blend.
            wrong += std::abs(target.at(x, y).r - a) > 1 ? 1 : 0;
        }
    }
    EXPECT_GT(covered, 1000) << "the atlas holds the default font's glyphs";
    EXPECT_EQ(wrong, 0);
}

TEST_F(ImGuiRendererTest, NothingIsDrawnBeforeAnAtlasIsSet) {
    // A second renderer is needed because SetUp has already given the fixture's one its atlas.
    auto bare = Opal::ImGuiRenderer::create(*test::inspector_gpu()->device, rhi::ShaderFormat::SPIRV,
                                            rhi::PixelFormat::R8G8B8A8_UNORM);
    const ImDrawData& data = frame(16, 16, [](ImDrawList& list) {
        list.AddRectFilled(ImVec2(0, 0), ImVec2(16, 16), IM_COL32(255, 0, 0, 255));
    });
    test::OffscreenTarget target(16, 16);
    target.render({0.0f, 0.0f, 1.0f, 1.0f}, [&](rhi::RenderCommandList& list, rhi::RenderFramebuffer& framebuffer) {
        bare->draw(list, data, framebuffer);
    });
    // Full blue is the clear colour; the opaque red rectangle would have brought it to 0.
    EXPECT_EQ(target.at(8, 8).b, 255);
    // A format without bytecode (DXIL on this build) gives no renderer.
    EXPECT_EQ(Opal::ImGuiRenderer::create(*test::inspector_gpu()->device, rhi::ShaderFormat::DXIL,
                                          rhi::PixelFormat::R8G8B8A8_UNORM),
              nullptr);
}

}  // namespace
