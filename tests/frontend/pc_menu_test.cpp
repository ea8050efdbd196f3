/*
 * Drives the in-game settings menu without a window or renderer: synthetic key and mouse state
 * goes into ImGui, frames are drawn, and results are read back from the menu, input and settings
 * modules and from the saved JSON file. The fixture builds an ImGui context per test, and its
 * helpers find controls by label, so a test reads as a series of clicks. Menu, input and settings
 * state belongs to the process, not the fixture, so set-up initialises it again and tear-down
 * closes the menu. Two plain tests check the window size and frame rate arithmetic, and the last
 * fixture test replays two program starts to show that a chosen language persists.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/start_settings.hpp"
#include "cheats/cheats.hpp"
#include "input/input.hpp"
#include "localization/languages.hpp"
#include "localization/localized_text.hpp"
#include "menu/pc_menu.hpp"
#include "n64os/graphics_config.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/runtime_state.hpp"
#include "settings/pc_settings.hpp"
#include "support/localization_assets.hpp"
#include "support/rom_files.hpp"
#include "support/text_files.hpp"

namespace {
namespace pc_menu_test {

namespace menu = zentorik::menu;
namespace input = zentorik::input;
using input::InputAction;

constexpr std::size_t idx(InputAction a) { return static_cast<std::size_t>(a); }

// A headless ImGui context of 1280 x 720 driven as the renderer's host drives it, with the
// settings files in a private folder.
class PcMenu : public testing::Test {
protected:
    void SetUp() override {
        // The context has to exist before GetIO is called, and the display size and font atlas
        // have to be ready before the first NewFrame, which asserts on both.
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 720);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        for (int key = 0; key < ImGuiKey_COUNT; key++) {
            io.KeyMap[key] = 400 + key;  // keys this test never presses, as the platform back end maps them
        }
        // KeysDown is indexed by SDL scancode here, so this mapping is what lets press_escape
        // reach ImGui's own Escape handling.
        io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Asking for the pixels builds the font atlas as a side effect. The pixels themselves are
        // not used, since nothing is uploaded to a GPU.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        zentorik::settings::init(folder_.path());
        input::init(folder_.path());
        // Binding capture is process-wide, so one left pending by an earlier test would otherwise
        // carry over into this one.
        input::cancel_binding_capture();
    }
    // The open state outlives the ImGui context, and toggle is a flip, so it is called only when
    // the menu is open. Otherwise the next test's first Escape would close the menu instead of
    // opening it.
    void TearDown() override {
        if (menu::is_open()) menu::toggle();
        ImGui::DestroyContext(context_);
    }

    // Navigation input is fed before NewFrame because NewFrame is where ImGui reads it. Render
    // ends the frame, so draw lists and window states can be inspected afterwards.
    static void frame() {
        menu::feed_gamepad_navigation();
        ImGui::NewFrame();
        menu::draw_frame();
        ImGui::Render();
    }
    // Clicks the centre of a control over four frames: one to get its current rectangle, one to
    // hover, one with the button down and one with it up, since ImGui buttons act on release. A
    // missing label fails the test, but the ASSERT returns only from this helper, so the test body
    // carries on.
    static void click(const std::string& label) {
        frame();
        std::optional<menu::Rect> r = menu::control_rect(label);
        ASSERT_TRUE(r.has_value()) << label << " was not drawn";
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2((r->x0 + r->x1) / 2, (r->y0 + r->y1) / 2);
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
    }
    // The frame with the key down delivers the press, and the frame after it records the release,
    // so that a following call counts as a new press.
    static void press_escape() {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[SDL_SCANCODE_ESCAPE] = true;
        frame();
        io.KeysDown[SDL_SCANCODE_ESCAPE] = false;
        frame();
    }
    static bool window_shown(const char* name) {
        ImGuiWindow* w = ImGui::FindWindowByName(name);
        // ImGui keeps a window's record after it stops being drawn, so finding the name is not
        // enough; Active tells whether the latest frame submitted it.
        return w != nullptr && w->Active;
    }
    // Reads the file from disk again on every call, so a check passes only if the change was
    // really saved and not just held in memory.
    nlohmann::json saved_pc() const {
        return nlohmann::json::parse(test::read_text(folder_ / "zentorik_pc_settings.json"));
    }

    test::TempFolder folder_;
    ImGuiContext* context_ = nullptr;
};

TEST_F(PcMenu, EscapeAndContinueOpenAndCloseTheMenu) {
    frame();
    EXPECT_FALSE(window_shown("##ZentorikPcMenu"));
    press_escape();
    EXPECT_TRUE(menu::is_open());
    EXPECT_TRUE(window_shown("##ZentorikPcMenu"));
    ImGuiWindow* w = ImGui::FindWindowByName("##ZentorikPcMenu");
    // At 1280 x 720 the window has its unscaled size, 760 x 500; MenuLayout below checks the same
    // size doubled.
    EXPECT_EQ(w->Size.x, 760.0f);
    EXPECT_EQ(w->Size.y, 500.0f);
    // Held Escape toggles once.
    ImGui::GetIO().KeysDown[SDL_SCANCODE_ESCAPE] = true;
    frame();
    frame();
    frame();
    ImGui::GetIO().KeysDown[SDL_SCANCODE_ESCAPE] = false;
    frame();
    EXPECT_FALSE(menu::is_open());
    press_escape();
    click("Continue");
    EXPECT_FALSE(menu::is_open());
}

TEST_F(PcMenu, TheBindPopupTakesTheNextKeyAndEscapeCancelsIt) {
    press_escape();
    click("Controls");
    click("keyboard jump_confirm");
    EXPECT_TRUE(input::is_capturing_binding());
    EXPECT_EQ(menu::bind_popup_action(), idx(InputAction::jump_confirm));
    EXPECT_TRUE(ImGui::IsPopupOpen("Bind control", ImGuiPopupFlags_AnyPopupId));

    // A key pressed in the main loop becomes the binding; the popup closes in its next draw.
    std::array<std::uint8_t, 512> keys{};
    // The first step shows the capture a keyboard with no key held, so G in the second step is a
    // fresh press.
    input::step_binding_capture(keys.data(), 512, {});
    keys[SDL_SCANCODE_G] = 1;
    input::step_binding_capture(keys.data(), 512, {});
    frame();
    frame();
    EXPECT_EQ(input::binding_of(idx(InputAction::jump_confirm)).keyboard, SDL_SCANCODE_G);
    // 20 is the value read when no action is waiting for a binding.
    EXPECT_EQ(menu::bind_popup_action(), 20);
    EXPECT_FALSE(ImGui::IsPopupOpen("Bind control", ImGuiPopupFlags_AnyPopupId));

    // Escape while waiting: no binding changes, the popup closes, the menu stays; the next
    // Escape closes the menu.
    click("keyboard crouch");
    EXPECT_TRUE(input::is_capturing_binding());
    // No capture step runs here, so the cancel comes from the menu's own frames.
    press_escape();
    EXPECT_FALSE(input::is_capturing_binding());
    EXPECT_TRUE(menu::is_open());
    frame();
    EXPECT_FALSE(ImGui::IsPopupOpen("Bind control", ImGuiPopupFlags_AnyPopupId));
    EXPECT_EQ(input::binding_of(idx(InputAction::crouch)), input::default_bindings()[idx(InputAction::crouch)]);
    press_escape();
    EXPECT_FALSE(menu::is_open());
}

TEST_F(PcMenu, ClearBindingAndRestoreDefaults) {
    press_escape();
    click("Controls");
    click("gamepad pause");
    frame();
    click("Clear binding");
    EXPECT_EQ(input::binding_of(idx(InputAction::pause)).gamepad, 0);
    EXPECT_FALSE(input::is_capturing_binding());
    frame();
    EXPECT_EQ(menu::bind_popup_action(), 20);
    // Set before the restore to show that restoring the controls replaces the bindings and leaves
    // the dead zone alone.
    input::set_stick_dead_zone(40);
    click("Restore default controls");
    EXPECT_EQ(input::copy_bindings(), input::default_bindings());
    EXPECT_EQ(input::stick_dead_zone(), 40);
}

TEST_F(PcMenu, ResetClosesTheMenuAndCancelLeavesItOpen) {
    press_escape();
    click("Reset game");
    frame();
    click("Cancel");
    EXPECT_TRUE(menu::is_open());
    click("Reset game");
    frame();
    // Capture starts only after the confirmation is open, and the text is compared whole, so any
    // other output during the final click would fail the test.
    testing::internal::CaptureStdout();
    click("Reset");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Game reset selected in PC menu\n");
    EXPECT_FALSE(menu::is_open());
}

// The child exits with 0 only if the quit flag was set and with 1 otherwise. The menu opened there
// stays in the child, and the empty pattern accepts any error output.
TEST_F(PcMenu, ExitRequestsTheEndOfTheProgram) {
    // The quit flag is process-wide and never cleared: the click runs in a child process.
    EXPECT_EXIT(
        {
            press_escape();
            click("Exit game");
            frame();
            click("Exit");
            std::exit(recomp::quit_requested() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(PcMenu, TabsApplyAndSaveTheirChanges) {
    press_escape();
    // One click changes two groups of settings: the render resolution and the camera mode.
    click("Original");  // the Game tab is the first
    EXPECT_EQ(saved_pc()["graphics"]["render_resolution"], "Original");
    EXPECT_EQ(saved_pc()["camera"]["modern"], false);
    EXPECT_FALSE(window_shown("##ZentorikSystemOverlayFps"));  // off at a first start
    click("Show FPS counter");
    EXPECT_EQ(saved_pc()["show_fps"], true);
    frame();
    EXPECT_TRUE(window_shown("##ZentorikSystemOverlayFps"));
    click("Show FPS counter");
    frame();
    EXPECT_FALSE(window_shown("##ZentorikSystemOverlayFps"));

    click("Cheats");
    click("Infinite HP");
    EXPECT_TRUE(zentorik::cheats::flags().infinite_health);
    EXPECT_EQ(saved_pc()["cheats"]["infinite_health"], true);
    frame();
    EXPECT_TRUE(window_shown("##ZentorikSystemOverlayCheats"));
    click("Infinite HP");
    frame();
    EXPECT_FALSE(window_shown("##ZentorikSystemOverlayCheats"));
}

TEST_F(PcMenu, GraphicsChoicesReachTheRuntimeAndTheFile) {
    press_escape();
    click("Graphics");
    // A list takes two clicks: the first opens it, the second picks an entry labelled
    // "list/entry". The label, the runtime number and the saved name all differ: "Fit to window"
    // is 2 at run time and "Auto" in the file.
    click("Game render resolution");
    click("Game render resolution/Original (4x)");
    EXPECT_EQ(n64os::renderer::current_graphics_config().render_resolution, 3);
    EXPECT_EQ(saved_pc()["graphics"]["render_resolution"], "Original4x");
    click("Game render resolution");
    click("Game render resolution/Fit to window");
    EXPECT_EQ(n64os::renderer::current_graphics_config().render_resolution, 2);
    EXPECT_EQ(saved_pc()["graphics"]["render_resolution"], "Auto");
    // A value no entry offers previews as the first entry and stays until one is picked.
    zentorik::settings::pc_settings().graphics.antialiasing = 3;
    frame();
    EXPECT_EQ(zentorik::settings::pc_settings().graphics.antialiasing, 3);
    click("Anti-aliasing");
    click("Anti-aliasing/MSAA 2x");
    EXPECT_EQ(saved_pc()["graphics"]["antialiasing"], "MSAA2X");
}

// The combo lists and the confirmations are drawn opaque: the labels under them do not show.
TEST_F(PcMenu, ItsPopupsHideWhatLiesUnderThem) {
    // The alpha of a shown popup's background, the first shape of its draw list.
    const auto background_alpha = [](const char* name) -> int {
        ImGuiWindow* w = ImGui::FindWindowByName(name);
        // -1 stands for a popup that is not shown or has drawn nothing, which cannot be mistaken
        // for a real alpha of 0 to 255.
        if (w == nullptr || !w->Active || w->DrawList->VtxBuffer.Size == 0) return -1;
        // ImGui draws a window's background before its contents, so the first vertex carries the
        // background colour. A packed alpha byte of 0xF0 would give 240 and fail the check for
        // 255.
        return static_cast<int>((w->DrawList->VtxBuffer[0].col >> IM_COL32_A_SHIFT) & 0xFF);
    };
    press_escape();
    click("Graphics");
    click("Anti-aliasing");
    // ImGui names combo popups by nesting depth, not by label, so this is whichever top-level list
    // is open.
    EXPECT_EQ(background_alpha("##Combo_00"), 255) << "the Anti-aliasing list";
    click("Anti-aliasing/None");
    click("Reset game");
    frame();
    EXPECT_EQ(background_alpha("Reset game?"), 255);
    click("Cancel");
    click("Controls");
    click("keyboard pause");
    frame();
    EXPECT_EQ(background_alpha("Bind control"), 255);
    click("Cancel");
    EXPECT_FALSE(input::is_capturing_binding());
}

TEST_F(PcMenu, NoGamepadMeansNoNavigationInput) {
    ImGuiIO& io = ImGui::GetIO();
    // Filled with 1 first, so the zeros below prove that the feed overwrote the values.
    for (float& v : io.NavInputs) v = 1.0f;
    menu::feed_gamepad_navigation();
    for (int i = 0; i <= ImGuiNavInput_TweakFast; i++) {
        EXPECT_EQ(io.NavInputs[i], 0.0f) << "navigation input " << i;
    }
    EXPECT_FALSE(io.BackendFlags & ImGuiBackendFlags_HasGamepad);
    EXPECT_TRUE(io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad);
}

TEST(MenuLayout, WindowSizeFollowsTheScaleAndTheWorkArea) {
    menu::Size big = menu::menu_window_size(2560, 1440, 2.0f);
    EXPECT_EQ(big.width, 1520.0f);
    EXPECT_EQ(big.height, 1000.0f);
    // At scale 2 the window would like 760 x 2 = 1520, but a work area of 1600 leaves only 1600 -
    // 96 = 1504. With an area of 10 the width stops at 1 and never becomes zero or negative.
    menu::Size narrow = menu::menu_window_size(1600, 1440, 2.0f);
    EXPECT_EQ(narrow.width, 1600.0f - 96.0f);
    EXPECT_EQ(menu::menu_window_size(10, 10, 1.0f).width, 1.0f);
}

// Times are in nanoseconds, and frames add up until half a second has passed. The last two updates
// together give 10 + 50 = 60 frames in 0.5 s, a rate of 120, which is then blended with the
// earlier 60.
TEST(FrameRate, DashesFirstThenTheMeasuredThenTheSmoothedRate) {
    menu::FrameRateMeter meter{0, 0, 0.0f, false};
    EXPECT_EQ(menu::fps_text(meter.update(10, 400'000'000)), "FPS --");
    EXPECT_EQ(menu::fps_text(meter.update(20, 500'000'000)), "FPS 60.0");    // 30 frames in 0.5 s
    EXPECT_EQ(menu::fps_text(meter.update(10, 700'000'000)), "FPS 60.0");    // not yet half a second
    EXPECT_EQ(menu::fps_text(meter.update(50, 1'000'000'000)), "FPS 105.0"); // 0.25 x 60 + 0.75 x 120
}

}  // namespace pc_menu_test
}  // namespace

namespace {
namespace pc_menu_test {

TEST_F(PcMenu, AChosenLanguageSurvivesARestartAndItsTextsLoad) {
    namespace localization = zentorik::localization;
    setenv("LANGUAGE", "fr", 1);  // a locale no language matches: the first start keeps the original
    setenv("LANG", "fr_FR.UTF-8", 1);
    const test::TempFolder assets_folder;
    const test::LocalizationAssets assets(assets_folder.path());
    assets.write();
    recomp::set_rom_image(test::LocalizationAssets::rom());
    // What a start does before the settings: the manifest read from the asset folder.
    const auto start_localization = [&] {
        testing::internal::CaptureStdout();
        localization::set_languages(localization::read_manifest(assets.folder() / "languages.json"), assets.folder());
        testing::internal::GetCapturedStdout();
    };
    start_localization();
    // SetUp has already initialised the settings, so the file is removed to make the next init a
    // true first start.
    std::filesystem::remove(folder_ / "zentorik_pc_settings.json");
    zentorik::settings::init(folder_.path());
    ASSERT_EQ(localization::current_language().code, "ja");
    // The original language has no replacement texts, which is reported as null.
    EXPECT_EQ(localization::current_dialogue_texts(), nullptr);
    press_escape();
    click("Language");
    click("Language/English");
    EXPECT_EQ(localization::current_language().code, "en");
    EXPECT_EQ(saved_pc()["language"], nlohmann::json({{"code", "en"}}));
    // Closes the menu, so the second start begins as a fresh run would.
    press_escape();

    // The second start: a fresh manifest read (the original current again, no text loaded), then
    // the start-up order of the program, which reads the settings file.
    start_localization();
    ASSERT_EQ(localization::current_language().code, "ja");
    zentorik::app::start_settings(folder_.path());
    EXPECT_EQ(localization::current_language().code, "en");
    EXPECT_EQ(zentorik::settings::pc_settings().language_code, "en");
    testing::internal::CaptureStdout();
    const localization::DialogueTexts* texts = localization::current_dialogue_texts();
    testing::internal::GetCapturedStdout();
    // An ASSERT, because the lines below dereference the pointer.
    ASSERT_NE(texts, nullptr) << "the chosen language's texts load";
    ASSERT_EQ(texts->item_names.size(), 1u);
    EXPECT_EQ(texts->item_names[0].translated, (std::vector<std::uint8_t>{0x7A, 0x54, 0x68, 0xFE})) << "Key";
    EXPECT_EQ(texts->glyph_advance, 9u);
}

}  // namespace pc_menu_test
}  // namespace
