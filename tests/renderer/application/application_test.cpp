// The renderer's Application on lavapipe, on an SDL window of the test command's X server: set-up
// builds every renderer object and thread, frames run, an antialiasing change rebuilds the
// targets, and shutdown ends cleanly. The renderer context runs a planted display list through
// process_gfx_task the way the Gfx Thread does. Any validation error or warning fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <fstream>

#include "menu/pc_menu.hpp"
#include "n64os/callbacks.hpp"
#include "n64os/graphics_config.hpp"
#include "opal/application/application.hpp"
#include "opal/graphics_state.hpp"
#include "opal/inspector/game_editor.hpp"
#include "opal/inspector/inspector.hpp"
#include "opal/inspector/texture_pack_control.hpp"
#include "opal/present_queue.hpp"
#include "opal/workload_queue.hpp"
#include "renderer_context/opal_context.hpp"
#include "rhi/vulkan/vulkan_interface.hpp"
#include "settings/pc_settings.hpp"
#include "support/display_list_builder.hpp"
#include "support/gpu_device.hpp"
#include "support/rom_files.hpp"
#include "support/test_rdram.hpp"

// Xlib last (SDL's window-system header includes it): its macros would otherwise clash.
#include <SDL2/SDL_syswm.h>

#include "support/x11_window.hpp"
#undef None     // Xlib's macros, which hide the enumerators of these names
#undef Success

namespace {

constexpr std::uint32_t kFramebuffer = 0x100000;
constexpr std::uint32_t kFramebuffers[2] = {kFramebuffer, 0x140000};
constexpr std::uint32_t kDisplayList = 0x200000;
constexpr std::uint32_t kRed = 0xF801F801u, kGreen = 0x07C107C1u, kBlue = 0x003F003Fu;

test::GpuValidationLog g_log;

class ApplicationTest : public ::testing::Test {
protected:
    TestRdram memory;
    SDL_Window* window = nullptr;
    n64os::NativeWindowRef native;
    std::array<std::uint32_t, 14> vi{};

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "DISPLAY is not set: the window tests need an X server";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("application test", 0, 0, 320, 240, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
        native.display = info.info.x11.display;
        native.x11_window = info.info.x11.window;
        native.window = reinterpret_cast<void*>(static_cast<std::uintptr_t>(info.info.x11.window));
        g_log.take();
    }

    void TearDown() override {
        if (window != nullptr) SDL_DestroyWindow(window);
        for (const std::string& message : g_log.take()) ADD_FAILURE() << "Validation: " << message;
    }

    // An Application as the context makes it, on the validated device. Without a user folder it
    // has no interface callbacks (no host); with one it keeps the port's menu callbacks.
    std::unique_ptr<Opal::Application> makeApplication(const std::filesystem::path& userFolder = {}) {
        Opal::EmulatorPointers pointers = zentorik::renderer::opal_emulator_pointers(memory.base(), native);
        for (std::size_t i = 0; i < vi.size(); ++i) pointers.viRegs[i] = &vi[i];
        Opal::ApplicationOptions options = zentorik::renderer::opal_application_options();
        options.useLocalAppData = false;
        options.userFolder = userFolder;
        if (userFolder.empty()) {
            options.imguiDrawCallback = nullptr;
            options.imguiInputCallback = nullptr;
        }
        auto app = std::make_unique<Opal::Application>(pointers, options);
        Opal::GraphicsInterfaceFactories factories;
        factories.vulkan = [] { return test::gpu_backends().front().create(g_log); };
        app->setInterfaceFactories(factories);
        return app;
    }

    // A 320 x 240 16-bit NTSC screen showing the framebuffer at address (the origin one line past
    // its start, as the console's VI takes it).
    void showFramebuffer(std::uint32_t address) {
        vi = {0x311E, address + 640, 320, 2, 0, 0x03E52239, 0x20D, 0xC15, 0x0C150C15, 0x006C02EC,
              0x002501FF, 0x000E0204, 0x200, 0x400};
    }

    struct Point {
        int x, y;
    };
    // A point of the 4:3 picture, as fractions of its width and height, in the window: the
    // picture is as high as the swap chain and centred (the context may make the window full
    // screen).
    static Point picturePoint(Opal::Application& app, float fx, float fy) {
        std::lock_guard<std::mutex> lock(app.sharedResources->configurationMutex);
        const float w = static_cast<float>(app.sharedResources->swapChainWidth);
        const float h = static_cast<float>(app.sharedResources->swapChainHeight);
        const float pw = std::min(w, h * 4.0f / 3.0f), ph = pw * 3.0f / 4.0f;
        return {static_cast<int>((w - pw) / 2.0f + fx * pw), static_cast<int>((h - ph) / 2.0f + fy * ph)};
    }

    Display* display() const { return static_cast<Display*>(native.display); }
    Window x11Window() const { return static_cast<Window>(native.x11_window); }
    // The window's pixel once a presentation reached the X server (bounded wait).
    std::uint32_t shownPixel(int x, int y, std::uint32_t expected) {
        return test::wait_for_window_pixel(display(), x11Window(), x, y, expected);
    }

    // Plants a list that fills the 320 x 240 framebuffer with a colour (RGBA5551, twice), then
    // the full sync that publishes it; returns the graphics task that runs it. A lone fill counts
    // as a clear: `drawn` adds a screen scissor and a second, black 8 x 8 fill at the top right,
    // so that the frame counts as drawn (the workload can then name its displayed framebuffer).
    n64os::OSTaskRecord plantFill(std::uint32_t fill, std::uint32_t framebuffer = kFramebuffer, bool drawn = false) {
        test::DisplayListBuilder list(memory.base(), kDisplayList);
        list.setOtherModeH(20, 2, 3u << 20)  // fill cycle
            .setColorImage(0, 2, 320, framebuffer);
        if (drawn) list.raw(0xED000000u, (320u * 4) << 12 | 240u * 4);  // scissor, 10.2 fixed point
        list.raw(0xF7000000u, fill).raw(0xF6000000u | (319u << 14) | (239u << 2), 0);
        if (drawn) list.raw(0xF7000000u, 0x00010001u).raw(0xF6000000u | (319u << 14) | (7u << 2), (312u << 14));
        list.fullSync().end();
        n64os::OSTaskRecord task;
        task.set(n64os::OSTaskRecord::kUcode, 0x80300000u);
        task.set(n64os::OSTaskRecord::kUcodeData, 0x80310000u);
        task.set(n64os::OSTaskRecord::kDataPtr, 0x80000000u | kDisplayList);
        task.set(n64os::OSTaskRecord::kDataSize, list.commandCount() * 8);
        return task;
    }

    // The context sizes the window at its start: screen updates (of an RDRAM image) run until the
    // swap chain has followed, so that the frames of a test are presented at the final size.
    void settleWindow(Opal::Application& app) {
        for (std::uint32_t update = 0; update < 100; ++update) {
            XSync(display(), False);
            XWindowAttributes attributes;
            XGetWindowAttributes(display(), x11Window(), &attributes);
            {
                std::lock_guard<std::mutex> lock(app.sharedResources->configurationMutex);
                if (app.sharedResources->swapChainWidth == static_cast<std::uint32_t>(attributes.width) &&
                    app.sharedResources->swapChainHeight == static_cast<std::uint32_t>(attributes.height)) {
                    return;
                }
            }
            showFramebuffer(kFramebuffers[1] + 640 * (update % 2));
            app.updateScreen();
            drain(app);
        }
        ADD_FAILURE() << "the swap chain did not follow the window";
    }

    // Waits until both queues handled what the graphics state handed them.
    static void drain(Opal::Application& app) {
        app.workloadQueue->waitForWorkloadId(app.graphicsState->workloadId);
        app.presentQueue->waitForPresentId(app.graphicsState->presentCounter);
        app.workloadQueue->waitForIdle();
        app.presentQueue->waitForIdle();
    }
};

TEST_F(ApplicationTest, SetsUpRunsFramesRebuildsForAntialiasingAndShutsDown) {
    auto app = makeApplication();
    ASSERT_EQ(app->setup(0), Opal::SetupResult::Success);
    EXPECT_EQ(app->activeGraphicsAPI, Opal::GraphicsAPI::Vulkan) << "Automatic is Vulkan here";
    ASSERT_NE(app->swapChain, nullptr);
    for (std::uint32_t frame = 0; frame < 3; ++frame) {
        showFramebuffer(kFramebuffer + 640 * frame);
        app->updateScreen();
    }
    drain(*app);
    EXPECT_GE(app->presentQueue->presentedId(), 1u) << "screen updates reach the present thread";
    {
        std::lock_guard<std::mutex> lock(app->sharedResources->configurationMutex);
        EXPECT_EQ(app->sharedResources->swapChainWidth, 320u) << "the present thread's resize is shared";
        EXPECT_EQ(app->sharedResources->swapChainHeight, 240u);
    }

    // The device has no custom sample locations: the targets are rebuilt with four samples at
    // the default positions instead of the change being dropped.
    ASSERT_FALSE(app->device->get_capabilities().sampleLocations);
    app->userConfig.antialiasing = Opal::UserConfiguration::Antialiasing::MSAA4X;
    app->updateMultisampling();
    EXPECT_EQ(app->multisampling.sampleCount, 4u);
    EXPECT_FALSE(app->multisampling.sampleLocationsEnabled);
    EXPECT_EQ(app->graphicsState->msaaIndex, 2u);
    {
        std::lock_guard<std::mutex> lock(app->sharedResources->configurationMutex);
        EXPECT_EQ(app->sharedResources->userConfig.antialiasing, Opal::UserConfiguration::Antialiasing::MSAA4X);
        EXPECT_TRUE(app->sharedResources->resetTargets);
    }
    // A count the device cannot draw falls back to one sample, as at set-up.
    app->userConfig.antialiasing = Opal::UserConfiguration::Antialiasing::MSAA8X;
    app->updateMultisampling();
    EXPECT_EQ(app->userConfig.antialiasing, Opal::UserConfiguration::Antialiasing::None);
    EXPECT_EQ(app->multisampling.sampleCount, 1u);

    showFramebuffer(kFramebuffer + 640 * 5);
    app->updateScreen();
    drain(*app);
    app->shutdown();
    EXPECT_EQ(app->device, nullptr);
    EXPECT_EQ(app->presentQueue, nullptr);
}

TEST_F(ApplicationTest, AGraphicsTaskThroughTheContextReachesTheWorkloadQueue) {
    auto owned = makeApplication();
    Opal::Application* app = owned.get();
    zentorik::renderer::OpalContext context(std::move(owned), false);
    ASSERT_TRUE(context.is_ready()) << "status " << context.setup_status();
    settleWindow(*app);
    EXPECT_EQ(context.active_graphics_api(), 2) << "the runtime's number of Vulkan";
    EXPECT_EQ(context.resolution_scale_factor(), 1.0f) << "the default configuration at 240 lines";

    const std::uint64_t before = app->graphicsState->workloadId;
    context.process_gfx_task(plantFill(kRed));
    EXPECT_EQ(app->graphicsState->workloadId, before + 1) << "the full sync published one workload";
    EXPECT_EQ(app->graphicsState->addressTranslator, nullptr) << "no translation outlives the task";
    app->workloadQueue->waitForWorkloadId(app->graphicsState->workloadId);
    EXPECT_GE(app->workloadQueue->processedWorkloadId(), app->graphicsState->workloadId);

    showFramebuffer(kFramebuffer);
    app->updateScreen();
    drain(*app);
    const Point centre = picturePoint(*app, 0.5f, 0.5f);
    EXPECT_EQ(shownPixel(centre.x, centre.y, 0xFF0000u), 0xFF0000u) << "the planted fill on the window";
    for (const Point p : {picturePoint(*app, 0.02f, 0.02f), picturePoint(*app, 0.98f, 0.98f)}) {
        EXPECT_EQ(test::window_pixel(display(), x11Window(), p.x, p.y), 0xFF0000u) << p.x << "," << p.y;
    }
    if (const Point left = picturePoint(*app, -0.02f, 0.5f); left.x > 0) {
        EXPECT_EQ(test::window_pixel(display(), x11Window(), left.x, left.y), 0u) << "black beside the picture";
    }

    // A changed frame-rate limit only re-maps and pushes the configuration; a changed
    // antialiasing setting also rebuilds the targets.
    n64os::renderer::GraphicsConfig old_config = n64os::renderer::current_graphics_config();
    n64os::renderer::GraphicsConfig new_config = old_config;
    EXPECT_FALSE(context.apply_config_change(old_config, new_config));
    new_config.frame_rate_limit = 144;
    EXPECT_TRUE(context.apply_config_change(old_config, new_config));
    EXPECT_EQ(app->multisampling.sampleCount, 1u);
    {
        std::lock_guard<std::mutex> lock(app->sharedResources->configurationMutex);
        EXPECT_EQ(app->sharedResources->userConfig.refreshRateTarget, 144);
    }
    old_config = new_config;
    new_config.antialiasing = 2;  // MSAA 4x
    EXPECT_TRUE(context.apply_config_change(old_config, new_config));
    EXPECT_EQ(app->multisampling.sampleCount, 4u);

    context.release_renderer();
    EXPECT_EQ(app->device, nullptr);
}

TEST_F(ApplicationTest, FramesBackToBackEachDrawTheirOwnData) {
    // No wait between frames: the flush of the next workload fills its slot's draw data while the
    // workload thread still records the copies of the last one. The game's two framebuffers
    // alternate, so that every screen update shows a changed VI.
    auto owned = makeApplication();
    Opal::Application* app = owned.get();
    zentorik::renderer::OpalContext context(std::move(owned), false);
    ASSERT_TRUE(context.is_ready()) << "status " << context.setup_status();
    settleWindow(*app);
    const std::uint32_t fills[] = {kRed, kBlue, kGreen};
    for (std::uint32_t frame = 0; frame < 15; ++frame) {
        const std::uint32_t framebuffer = kFramebuffers[frame % 2];
        context.process_gfx_task(plantFill(fills[frame % 3], framebuffer));
        showFramebuffer(framebuffer);
        app->updateScreen();
    }
    drain(*app);
    const Point centre = picturePoint(*app, 0.5f, 0.5f);
    EXPECT_EQ(shownPixel(centre.x, centre.y, 0x00FF00u), 0x00FF00u) << "the last frame's fill";
    const Point corner = picturePoint(*app, 0.02f, 0.97f);
    EXPECT_EQ(test::window_pixel(display(), x11Window(), corner.x, corner.y), 0x00FF00u);
    context.release_renderer();
}

TEST_F(ApplicationTest, AtATargetRateAboveTheGamesThePresentQueueShowsGeneratedFrames) {
    // A game at 30 frames per second. Without a target rate every workload is one presented
    // frame; at a manual target of 60 each workload is followed by one generated frame, drawn
    // into an interpolation target and shown from there. The workload thread's clock stands
    // still, so no generated frame misses its deadline; one workload at a time, so none is given
    // up for a newer one.
    auto owned = makeApplication();
    Opal::Application* app = owned.get();
    std::mutex countsMutex;
    std::map<std::uint64_t, std::uint32_t> framesOfRecord;  // by present id
    std::uint32_t generatedShown = 0;                       // generated frames whose target held a picture
    app->workloadClock = [] { return std::int64_t{0}; };
    app->framePresented = [&, app](const Opal::PresentRecord& record, std::uint32_t frame) {
        std::lock_guard<std::mutex> lock(countsMutex);
        ++framesOfRecord[record.presentId];
        if (frame > 0) {
            // The workload thread makes interpolation targets under the present mutex.
            std::lock_guard<std::mutex> targets(app->sharedResources->presentMutex);
            const Opal::RenderTarget* target = app->workloadRenderer->interpolationTarget(frame - 1);
            if (target != nullptr && !target->isEmpty()) ++generatedShown;
        }
    };
    zentorik::renderer::OpalContext context(std::move(owned), false);
    ASSERT_TRUE(context.is_ready()) << "status " << context.setup_status();
    settleWindow(*app);

    // The frames of the records of `frames` workloads, in present order, from the next record on.
    auto runWorkloads = [&](std::uint32_t frames) {
        {
            std::lock_guard<std::mutex> lock(countsMutex);
            framesOfRecord.clear();
            generatedShown = 0;
        }
        for (std::uint32_t frame = 0; frame < frames; ++frame) {
            const std::uint32_t framebuffer = kFramebuffers[frame % 2];
            app->graphicsState->setRefreshRateOverride(30);  // the game's rate, until the flush
            context.process_gfx_task(plantFill(frame % 2 == 0 ? kRed : kBlue, framebuffer, true));
            showFramebuffer(framebuffer);
            app->updateScreen();
            drain(*app);
        }
        std::lock_guard<std::mutex> lock(countsMutex);
        std::vector<std::uint32_t> counts;
        for (const auto& [id, count] : framesOfRecord) counts.push_back(count);
        return counts;
    };

    const std::vector<std::uint32_t> withoutTarget = runWorkloads(4);
    EXPECT_EQ(withoutTarget, std::vector<std::uint32_t>(4, 1u)) << "no target rate: no generated frames";

    app->userConfig.refreshRate = Opal::UserConfiguration::RefreshRate::Manual;
    app->userConfig.refreshRateTarget = 60;
    app->pushUserConfiguration(false);
    // The next workload takes the new settings: from it on every game frame is followed by its
    // generated one.
    const std::vector<std::uint32_t> withTarget = runWorkloads(6);
    EXPECT_EQ(withTarget, std::vector<std::uint32_t>(6, 2u)) << "one generated frame per workload at 30 to 60";
    {
        std::lock_guard<std::mutex> lock(countsMutex);
        EXPECT_EQ(generatedShown, 6u) << "the generated frames were shown from drawn interpolation targets";
    }
    const Point centre = picturePoint(*app, 0.5f, 0.5f);
    EXPECT_EQ(shownPixel(centre.x, centre.y, 0x0000FFu), 0x0000FFu) << "the last game frame's fill, generated";
    context.release_renderer();
}

// A lost device (the back end's seam) is reported once, at the next screen update, through the
// runtime's error report: standard error and the error box. The context goes on taking the game's
// graphics tasks and screen updates, the workload and present threads go on publishing them (so
// the game never waits for them), and the renderer is released at the end; the back end says the
// loss once and nothing more.
TEST_F(ApplicationTest, ALostDeviceIsReportedOnceAndTheGameGoesOn) {
    static std::vector<std::string> reports;
    reports.clear();
    n64os::install_error_callbacks({[](const char* text) { reports.emplace_back(text); }});
    auto owned = makeApplication();
    Opal::Application* app = owned.get();
    zentorik::renderer::OpalContext context(std::move(owned), false);
    ASSERT_TRUE(context.is_ready()) << "status " << context.setup_status();
    settleWindow(*app);
    const auto frame = [&](std::uint32_t n) {
        const std::uint32_t framebuffer = kFramebuffers[n % 2];
        context.process_gfx_task(plantFill(n % 2 == 0 ? kRed : kBlue, framebuffer, true));
        showFramebuffer(framebuffer);
        context.present_frame(false);
    };
    frame(0);
    drain(*app);
    EXPECT_TRUE(reports.empty());

    testing::internal::CaptureStderr();
    rhi::lose_vulkan_device_at_next_submission(*app->device);
    const std::uint64_t before = app->graphicsState->workloadId;
    for (std::uint32_t n = 1; n <= 30; ++n) frame(n);
    drain(*app);
    frame(31);
    drain(*app);
    EXPECT_TRUE(app->device->is_device_lost());
    EXPECT_EQ(app->graphicsState->workloadId, before + 31) << "every task was taken";
    EXPECT_EQ(app->workloadQueue->processedWorkloadId(), app->graphicsState->workloadId);
    EXPECT_EQ(app->presentQueue->presentedId(), app->graphicsState->presentCounter);
    context.release_renderer();
    EXPECT_EQ(app->device, nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    n64os::install_error_callbacks({});

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].find("The graphics device was lost"), 0u) << reports[0];
    const auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("failed with error code"), 1u) << said;
    EXPECT_EQ(count("The graphics device was lost: nothing more is submitted to it."), 1u) << said;
    EXPECT_EQ(count(reports[0]), 1u) << said;
    EXPECT_EQ(count("submission failed"), 0u) << said;
}

TEST_F(ApplicationTest, ADebuggerPauseAcknowledgesTasksWithoutReadingThem) {
    auto owned = makeApplication();
    Opal::Application* app = owned.get();
    zentorik::renderer::OpalContext context(std::move(owned), false);
    ASSERT_TRUE(context.is_ready());
    const std::uint64_t before = app->graphicsState->workloadId;
    app->graphicsState->debugger.paused = true;
    *app->emulatorPointers.miIntrReg = 0;
    context.process_gfx_task(plantFill(kRed));
    EXPECT_EQ(app->graphicsState->workloadId, before) << "the list was not interpreted";
    EXPECT_EQ(*app->emulatorPointers.miIntrReg & 0x21u, 0x21u) << "the SP and DP interrupts are raised";
    app->graphicsState->debugger.paused = false;
    context.process_gfx_task(plantFill(kRed));
    EXPECT_EQ(app->graphicsState->workloadId, before + 1);
    context.release_renderer();
}

TEST_F(ApplicationTest, TheApplicationsInterfaceHostShowsThePcMenuOverTheGame) {
    test::TempFolder folder;
    zentorik::settings::init(folder.path());
    auto owned = makeApplication(folder.path());
    Opal::Application* app = owned.get();
    zentorik::renderer::OpalContext context(std::move(owned), false);
    ASSERT_TRUE(context.is_ready()) << "status " << context.setup_status();
    {
        std::lock_guard<std::mutex> lock(app->inspectorSlot->mutex);
        ASSERT_NE(app->inspectorSlot->inspector, nullptr) << "set-up creates the host for the menu's callback";
    }
    settleWindow(*app);

    zentorik::menu::toggle();
    ASSERT_TRUE(zentorik::menu::is_open());
    // Green game frames; windows settle their sizes over the first interface frames.
    for (std::uint32_t frame = 0; frame < 6; ++frame) {
        const std::uint32_t framebuffer = kFramebuffers[frame % 2];
        context.process_gfx_task(plantFill(kGreen, framebuffer));
        showFramebuffer(framebuffer);
        app->updateScreen();
        drain(*app);
    }
    zentorik::menu::toggle();

    std::uint32_t width = 0, height = 0;
    {
        std::lock_guard<std::mutex> lock(app->sharedResources->configurationMutex);
        width = app->sharedResources->swapChainWidth;
        height = app->sharedResources->swapChainHeight;
    }
    const zentorik::menu::Size size =
        zentorik::menu::menu_window_size(float(width), float(height), float(height) / 720.0f);
    const int x0 = static_cast<int>((width - size.width) / 2), y0 = static_cast<int>((height - size.height) / 2);
    const int x1 = x0 + static_cast<int>(size.width), y1 = y0 + static_cast<int>(size.height);
    auto green = [](std::uint32_t p) { return static_cast<int>(p >> 8 & 0xFF); };
    // The game's green picture, dimmed by the menu's backdrop, wherever the menu is not.
    const Point corner = picturePoint(*app, 0.02f, 0.02f);
    ASSERT_TRUE(corner.x < x0 || corner.y < y0) << "a picture point outside the menu";
    const std::uint32_t dimmed = test::wait_for_window_pixel(display(), x11Window(), corner.x, corner.y, 0x006E00u);
    EXPECT_EQ(dimmed >> 16, 0u) << std::hex << dimmed;
    EXPECT_NEAR(green(dimmed), 110, 4) << std::hex << dimmed;
    // The menu window's dark grey just inside its left and bottom edges.
    for (const Point p : {Point{x0 + 3, (y0 + y1) / 2}, Point{(x0 + x1) / 2, y1 - 3}}) {
        const std::uint32_t pixel = test::window_pixel(display(), x11Window(), p.x, p.y);
        const int r = static_cast<int>(pixel >> 16), b = static_cast<int>(pixel & 0xFF);
        EXPECT_LT(green(pixel), 40) << p.x << "," << p.y << std::hex << " " << pixel;
        EXPECT_LT(std::abs(r - b), 12) << p.x << "," << p.y << ": a grey, not the game's green";
    }
    context.release_renderer();
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "opal-imgui.ini")) << "the host's layout file in the user folder";
}


// The developer windows as the Application builds them: in developer mode, F1 shows the "Game
// editor" over each flush, and its "Textures" tab lists what the real texture cache loaded.
TEST_F(ApplicationTest, DeveloperModeShowsTheGameEditorOverTheTextureCachesPacks) {
    auto owned = makeApplication();
    Opal::Application* app = owned.get();
    zentorik::renderer::OpalContext context(std::move(owned), true);
    ASSERT_TRUE(context.is_ready()) << "status " << context.setup_status();
    ASSERT_NE(app->gameEditor, nullptr);
    ASSERT_NE(app->texturePacks, nullptr);

    test::TempFolder pack;
    std::ofstream(pack.path() / "opal.json") << R"({"configuration": {"hashVersion": 5}, "textures": []})";
    ASSERT_TRUE(app->texturePacks->load({{pack.path(), ""}}));
    app->handleDebugKey(0);  // F1
    const auto editorTabBar = []() -> ImGuiTabBar* {
        ImGuiWindow* window = ImGui::FindWindowByName("Game editor");
        if (window == nullptr) return nullptr;
        return ImGui::GetCurrentContext()->TabBars.GetByKey(ImHashStr("##tabs", 0, window->ID));
    };
    context.process_gfx_task(plantFill(kRed));
    {
        std::lock_guard<std::mutex> lock(app->inspectorSlot->mutex);
        ASSERT_NE(app->inspectorSlot->inspector, nullptr) << "F1 in developer mode creates the host";
        ImGuiTabBar* tabs = editorTabBar();
        ASSERT_NE(tabs, nullptr) << "the flush drew the \"Game editor\" window with its tabs";
        for (const ImGuiTabItem& tab : tabs->Tabs) {
            if (std::string(tabs->GetTabName(&tab)) == "Textures") tabs->NextSelectedTabId = tab.ID;
        }
        ASSERT_NE(tabs->NextSelectedTabId, 0u) << "a \"Textures\" tab";
    }
    EXPECT_FALSE(app->gameEditor->controlRect("Unload textures").has_value());
    context.process_gfx_task(plantFill(kGreen));
    context.process_gfx_task(plantFill(kBlue));
    EXPECT_TRUE(app->gameEditor->controlRect("Unload textures").has_value()) << "the loaded pack is listed";

    // The render switches reach the workload queue's bytes and the shader library's resolve option.
    const Opal::GameEditorServices& services = app->gameEditor->services();
    EXPECT_EQ(services.ubershadersOnly, &app->workloadQueue->ubershadersOnly);
    EXPECT_EQ(services.ubershadersVisible, &app->workloadQueue->ubershadersVisible);
    ASSERT_TRUE(services.setHardwareResolve);
    const bool resolve = app->shaderLibrary->hardwareResolve;
    services.setHardwareResolve(!resolve);
    EXPECT_EQ(app->shaderLibrary->hardwareResolve, !resolve);
    services.setHardwareResolve(resolve);
    app->handleDebugKey(0);
    context.release_renderer();
}

}  // namespace

int main(int argc, char** argv) {
    const int result = test::run_gpu_tests(argc, argv);
    SDL_Quit();
    return result;
}
