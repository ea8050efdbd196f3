// On lavapipe: the PC menu of a headless ImGui frame drawn over a game frame through the GPU
// interface by the interface renderer, read back and looked at.
#include <imgui.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "menu/pc_menu.hpp"
#include "offscreen_target.hpp"
#include "opal/inspector/imgui_renderer.hpp"
#include "settings/pc_settings.hpp"
#include "support/rom_files.hpp"

namespace {
namespace menu_drawing_test {

using namespace rhi;
namespace menu = zentorik::menu;
using test::Pixel;

constexpr std::uint32_t kWidth = 1280, kHeight = 720;

TEST(MenuDrawing, TheMenuAndTheFpsOverlayAreDrawnOverTheDimmedGame) {
    test::TempFolder folder;
    zentorik::settings::init(folder.path());
    zentorik::settings::pc_settings().show_fps = true;
    ImGuiContext* imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(kWidth, kHeight);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    for (int key = 0; key < ImGuiKey_COUNT; key++) io.KeyMap[key] = 400 + key;
    io.Fonts->Build();  // the host builds the atlas before its first frame

    ASSERT_NE(test::inspector_gpu(), nullptr);
    test::inspector_gpu()->log.take();
    auto renderer = Opal::ImGuiRenderer::create(*test::inspector_gpu()->device, ShaderFormat::SPIRV,
                                                PixelFormat::R8G8B8A8_UNORM);
    ASSERT_NE(renderer, nullptr);
    renderer->setFontAtlas(*io.Fonts);
    test::OffscreenTarget target(kWidth, kHeight);

    menu::toggle();
    for (int i = 0; i < 3; i++) {  // windows settle their sizes over the first frames
        ImGui::NewFrame();
        menu::draw_frame();
        ImGui::Render();
    }
    menu::toggle();

    target.render(Color{0.0f, 1.0f, 0.0f, 1.0f}, [&](RenderCommandList& list, RenderFramebuffer& framebuffer) {
        renderer->draw(list, *ImGui::GetDrawData(), framebuffer);  // over the game's frame: plain green
    });
    auto at = [&](int x, int y) { return target.at(x, y); };

    // The game is dimmed by black at 145/255 everywhere outside the menu and the overlays.
    for (auto [x, y] : {std::pair{5, 5}, std::pair{5, 715}, std::pair{1275, 715}, std::pair{640, 40}}) {
        Pixel p = at(x, y);
        EXPECT_EQ(p.r, 0) << x << "," << y;
        EXPECT_NEAR(p.g, 110, 3) << x << "," << y;
    }
    // The menu window (760 x 500, centred): its dark background at the left padding.
    Pixel inside = at(262 + 8, 360);
    EXPECT_LT(inside.g, 30);
    EXPECT_LT(inside.b, 30);
    // The frame-rate overlay at the top right corner, none at the bottom right.
    Pixel fps = at(kWidth - 12 - 6, 12 + 8);
    EXPECT_LT(fps.g, 60) << "no overlay at the top right";
    // The menu's texts: light pixels inside the window.
    int light = 0;
    for (int y = 110; y < 610; y++) {
        for (int x = 260; x < 1020; x++) {
            Pixel p = at(x, y);
            light += (p.r > 180 && p.g > 180 && p.b > 180) ? 1 : 0;
        }
    }
    EXPECT_GT(light, 500) << "no text in the menu window";
    renderer.reset();
    ImGui::DestroyContext(imgui);
    for (const std::string& message : test::inspector_gpu()->log.take()) ADD_FAILURE() << "Validation: " << message;
}

}  // namespace menu_drawing_test
}  // namespace
