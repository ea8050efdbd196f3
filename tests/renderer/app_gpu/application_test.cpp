// The renderer's Application on lavapipe, on an SDL window of the test command's X server: set-up
// builds every renderer object and thread, frames run, an antialiasing change rebuilds the
// targets, and shutdown ends cleanly. The renderer context runs a planted display list through
// process_gfx_task the way the Gfx Thread does. Any validation error or warning fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <SDL2/SDL.h>

#include "n64os/graphics_config.hpp"
#include "opal/app/application.hpp"
#include "opal/graphics_state.hpp"
#include "opal/present_queue.hpp"
#include "opal/workload_queue.hpp"
#include "renderer/opal_context.hpp"
#include "support/display_list_builder.hpp"
#include "support/gpu_device.hpp"
#include "support/test_rdram.hpp"

// Xlib last (SDL's window-system header includes it): its macros would otherwise clash.
#include <SDL2/SDL_syswm.h>

#include "support/x11_window.hpp"
#undef None     // Xlib's macros, which hide the enumerators of these names
#undef Success

namespace {

// Turn on once the framebuffer renderer draws the workload queue's frames: the planted list's
// fill rectangle must then show on the window.
constexpr bool kFramebufferRendererDraws = false;

constexpr std::uint32_t kFramebuffer = 0x100000;
constexpr std::uint32_t kDisplayList = 0x200000;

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

    // An Application as the context makes it, on the validated device, with no user folder.
    std::unique_ptr<Opal::Application> makeApplication() {
        Opal::EmulatorPointers pointers = zentorik::renderer::opal_emulator_pointers(memory.base(), native);
        for (std::size_t i = 0; i < vi.size(); ++i) pointers.viRegs[i] = &vi[i];
        Opal::ApplicationOptions options = zentorik::renderer::opal_application_options();
        options.useLocalAppData = false;
        options.imguiDrawCallback = nullptr;
        options.imguiInputCallback = nullptr;
        auto app = std::make_unique<Opal::Application>(pointers, options);
        Opal::GraphicsInterfaceFactories factories;
        factories.vulkan = [] { return test::gpu_backends().front().create(g_log); };
        app->setInterfaceFactories(factories);
        return app;
    }

    // A 320 x 240 16-bit NTSC screen showing the framebuffer; line selects a changed VI.
    void showFramebuffer(std::uint32_t line) {
        vi = {0x311E, kFramebuffer + 640 * line, 320, 2, 0, 0x03E52239, 0x20D, 0xC15, 0x0C150C15, 0x006C02EC,
              0x002501FF, 0x000E0204, 0x200, 0x400};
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
        showFramebuffer(frame);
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

    showFramebuffer(5);
    app->updateScreen();
    drain(*app);
    app->shutdown();
    EXPECT_EQ(app->device, nullptr);
    EXPECT_EQ(app->presentQueue, nullptr);
}

TEST_F(ApplicationTest, AGraphicsTaskThroughTheContextReachesTheWorkloadQueue) {
    // The planted list: a fill of the 320 x 240 framebuffer, then the full sync that publishes it.
    test::DisplayListBuilder list(memory.base(), kDisplayList);
    list.setOtherModeH(20, 2, 3u << 20)  // fill cycle
        .setColorImage(0, 2, 320, kFramebuffer)
        .raw(0xF7000000u, 0xF801F801u)  // fill colour: red
        .raw(0xF6000000u | (319u << 14) | (239u << 2), 0)
        .fullSync()
        .end();

    auto owned = makeApplication();
    Opal::Application* app = owned.get();
    zentorik::renderer::OpalContext context(std::move(owned), false);
    ASSERT_TRUE(context.is_ready()) << "status " << context.setup_status();
    EXPECT_EQ(context.active_graphics_api(), 2) << "the runtime's number of Vulkan";
    EXPECT_EQ(context.resolution_scale_factor(), 1.0f) << "the default configuration at 240 lines";

    const std::uint64_t before = app->graphicsState->workloadId;
    n64os::OSTaskRecord task;
    task.set(n64os::OSTaskRecord::kUcode, 0x80300000u);
    task.set(n64os::OSTaskRecord::kUcodeData, 0x80310000u);
    task.set(n64os::OSTaskRecord::kDataPtr, 0x80000000u | kDisplayList);
    task.set(n64os::OSTaskRecord::kDataSize, list.commandCount() * 8);
    context.process_gfx_task(task);
    EXPECT_EQ(app->graphicsState->workloadId, before + 1) << "the full sync published one workload";
    EXPECT_EQ(app->graphicsState->addressTranslator, nullptr) << "no translation outlives the task";
    app->workloadQueue->waitForWorkloadId(app->graphicsState->workloadId);
    EXPECT_GE(app->workloadQueue->processedWorkloadId(), app->graphicsState->workloadId);

    showFramebuffer(0);
    app->updateScreen();
    drain(*app);
    if (kFramebufferRendererDraws) {
        Display* display = static_cast<Display*>(native.display);
        XSync(display, False);
        EXPECT_EQ(test::window_pixel(display, static_cast<Window>(native.x11_window), 160, 120), 0xFF0000u);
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

}  // namespace

int main(int argc, char** argv) {
    test::select_software_vulkan_driver();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    SDL_Quit();
    return result;
}
