/*
 * Connects the runtime's renderer interface to an Opal Application. Construction hands Opal
 * pointers to the RDRAM, the window and file-level console and VI records, then start maps the
 * settings, runs the set-up and registers the shader cache for quits. Each graphics task selects
 * its lights, loads its microcode, patches the matrix handler and runs the display list, in that
 * order. Each presented frame refreshes the VI snapshot that Opal reads through those pointers. A
 * failed set-up leaves application_ null, so the methods that use it test it first.
 */
#include "renderer_context/opal_context.hpp"

#include <array>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "lights/frame_lights.hpp"
#include "localization/languages.hpp"
#include "menu/pc_menu.hpp"
#include "n64os/event_threads.hpp"
#include "n64os/graphics_config.hpp"
#include "n64os/vi_state.hpp"
#include "opal/application/application.hpp"
#include "opal/application_services/application_window.hpp"
#include "opal/display_list_interpreter.hpp"
#include "opal/gbi_handlers.hpp"
#include "opal/graphics_state.hpp"
#include "opal/raster_shader_cache.hpp"
#include "opal/textures/texture_cache.hpp"
#include "recomp/runtime_state.hpp"
#include "renderer_context/graphics_config_mapping.hpp"
#include "widescreen/widescreen.hpp"

namespace zentorik::renderer {
namespace {

GameSideHooks g_game_side;  // written by install_game_side_hooks before the Gfx Thread runs

constexpr const char* kDeviceLostText =
    "The graphics device was lost (its driver stopped or was reset), so nothing more can be shown. The game "
    "goes on and saves as before; close the window and start the game again to play on.";

// Console state the renderer is handed and nothing else touches; zeroed, never freed.
struct PlaceholderConsole {
    std::array<std::uint8_t, 64> header{};
    std::array<std::uint8_t, 4096> dmem{};
    std::array<std::uint8_t, 4096> imem{};
    std::uint32_t miInterrupt = 0;
    std::array<std::uint32_t, 8> dpc{};
};
PlaceholderConsole g_console;

// The VI registers the renderer reads: the runtime's snapshot, copied in before each screen
// update (Gfx Thread).
n64os::ViRegisterSnapshot g_vi;

// The draw hook that was installed before present_hook, or null; start saves it so that
// present_hook can still call it.
Opal::RenderDrawHook g_previous_draw_hook = nullptr;

void present_hook(rhi::RenderCommandList* list, const rhi::RenderFramebuffer* framebuffer) {
    if (g_previous_draw_hook != nullptr) g_previous_draw_hook(list, framebuffer);
    menu::count_presented_frame();
}

// Matrices of the enlarged model pool lie above the segmented range: they are read with extended
// addressing; every other matrix goes through unchanged.
void model_pool_matrix_hook(Opal::GraphicsState* state, const Opal::GfxCommand** cursor) {
    // w1 of the current command carries the matrix address. Without an installed hook, or with a
    // null command, the matrix takes the ordinary path.
    const bool pool = g_game_side.is_model_pool_address != nullptr && (*cursor) != nullptr &&
                      g_game_side.is_model_pool_address((*cursor)->w1);
    if (!pool) {
        Opal::handleF3DMatrix(state, cursor);
        return;
    }
    // The earlier mode is put back after this one matrix, so the commands that follow are
    // addressed as they were before it.
    const bool previous = state->extendedAddressing;
    state->setExtendedAddressing(true);
    Opal::handleF3DMatrix(state, cursor);
    state->setExtendedAddressing(previous);
}

// Swaps the stock matrix handler for model_pool_matrix_hook throughout the current GBI's table.
// Replaced entries no longer match the comparison, so running this for every task changes nothing
// the second time.
void patch_matrix_handler(Opal::DisplayListInterpreter& interpreter) {
    if (interpreter.currentGBI == nullptr) return;
    for (Opal::GBICommandHandler& handler : interpreter.currentGBI->handlers) {
        if (handler == &Opal::handleF3DMatrix) handler = &model_pool_matrix_hook;
    }
}

// Runs before and after each task, so no translation carries over from one display list into the
// next.
void clear_host_translation(Opal::GraphicsState& state) {
    state.hostMemoryWindows = {};
    state.addressTranslator = nullptr;
}

// The shader cache of the renderer that is up, for a quit: the quit listener runs on the quitting
// thread while the Gfx Thread may be waiting in the first frame's flush for the uber pipelines,
// and a user's quit should not wait for pipelines nothing will draw with.
std::mutex g_quit_shaders_mutex;
Opal::RasterShaderCache* g_quit_shaders = nullptr;  // under g_quit_shaders_mutex

// Holds the mutex for the whole abandonUber call. unwatch_quit therefore waits for it to finish,
// and the cache cannot be torn down in the middle.
void abandon_uber_pipelines_for_quit() {
    std::lock_guard<std::mutex> lock(g_quit_shaders_mutex);
    if (g_quit_shaders != nullptr) g_quit_shaders->abandonUber();
}

void watch_quit(Opal::RasterShaderCache* shaders) {
    static std::once_flag listener;
    // The listener is added once per process and looks up the cache through g_quit_shaders, so a
    // later context only has to replace the pointer.
    std::call_once(listener, [] { recomp::add_quit_listener(&abandon_uber_pipelines_for_quit); });
    // The lock covers both the store and the quit test below. A listener that runs at the same
    // time waits here and then finds the new pointer.
    std::lock_guard<std::mutex> lock(g_quit_shaders_mutex);
    g_quit_shaders = shaders;
    // A quit during the set-up came before the listener could reach this cache.
    if (shaders != nullptr && recomp::quit_requested()) shaders->abandonUber();
}

void unwatch_quit(Opal::RasterShaderCache* shaders) {
    std::lock_guard<std::mutex> lock(g_quit_shaders_mutex);
    // The comparison keeps a context that is going away from clearing a cache that another context
    // has registered since. It also lets the destructor repeat the call that release_renderer
    // already made.
    if (g_quit_shaders == shaders) g_quit_shaders = nullptr;
}

}  // namespace

void install_game_side_hooks(const GameSideHooks& hooks) { g_game_side = hooks; }

// The returned record points into g_console and g_vi, which live as long as the process, and into
// the caller's rdram, which must outlive the Application.
Opal::EmulatorPointers opal_emulator_pointers(std::uint8_t* rdram, const n64os::NativeWindowRef& window) {
    Opal::EmulatorPointers pointers;
#if defined(_WIN32)
    pointers.windowHandle = {nullptr, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window.window))};
#else
    pointers.windowHandle = {window.display, static_cast<std::uint64_t>(window.x11_window)};
#endif
    pointers.header = g_console.header.data();
    pointers.rdram = rdram;
    pointers.dmem = g_console.dmem.data();
    pointers.imem = g_console.imem.data();
    pointers.miIntrReg = &g_console.miInterrupt;
    for (std::size_t i = 0; i < g_console.dpc.size(); ++i) pointers.dpcRegs[i] = &g_console.dpc[i];
    // The position in this list is the register index in viRegs, so the order matters, and the
    // list needs at least as many entries as viRegs. The pointers stay fixed: assigning a new
    // snapshot to g_vi is enough to update what Opal reads.
    std::uint32_t* vi[] = {&g_vi.status, &g_vi.origin, &g_vi.width,   &g_vi.intr,    &g_vi.current,
                           &g_vi.burst,  &g_vi.v_sync, &g_vi.h_sync,  &g_vi.leap,    &g_vi.h_start,
                           &g_vi.v_start, &g_vi.v_burst, &g_vi.x_scale, &g_vi.y_scale};
    for (std::size_t i = 0; i < pointers.viRegs.size(); ++i) pointers.viRegs[i] = vi[i];
    pointers.checkInterrupts = [] {};
    return pointers;
}

Opal::ApplicationOptions opal_application_options() {
    Opal::ApplicationOptions options;
    options.appId = "zento64";
    options.useLocalAppData = true;
    // The settings come from the runtime through map_graphics_config, both at start and on each
    // change.
    options.useConfigurationFile = false;
    options.imguiInputCallback = menu::feed_gamepad_navigation;
    options.imguiDrawCallback = menu::draw_frame;
    return options;
}

OpalContext::OpalContext(std::uint8_t* rdram, n64os::NativeWindowRef window, bool developer_mode)
    : application_(std::make_unique<Opal::Application>(opal_emulator_pointers(rdram, window),
                                                       opal_application_options())) {
    start(developer_mode);
}

OpalContext::OpalContext(std::unique_ptr<Opal::Application> application, bool developer_mode)
    : application_(std::move(application)) {
    if (application_ == nullptr) {
        // A missing Application is reported as a graphics API failure, and start is skipped
        // because it dereferences application_.
        setup_status_ = static_cast<std::int32_t>(Opal::SetupResult::GraphicsAPIFailed);
        return;
    }
    start(developer_mode);
}

OpalContext::~OpalContext() {
    // The members are destroyed after this body, so the cache still exists while it is being
    // unregistered.
    if (application_ != nullptr) unwatch_quit(application_->rasterShaderCache.get());
}

// Configuration and hooks must be in place before setup runs. Language textures and the window
// mode follow only once it has succeeded.
void OpalContext::start(bool developer_mode) {
    Opal::Application& app = *application_;
    const n64os::renderer::GraphicsConfig config = n64os::renderer::current_graphics_config();
    map_graphics_config(app.userConfig, config);
    app.userConfig.developerMode = developer_mode;
    app.hostOptions.f3dexForceBranch = true;
    app.hostOptions.textureScaleLOD = true;
    app.userConfig.graphicsAPI = requested_graphics_api(config.graphics_api);
    // A second context in the same process finds present_hook already installed. Saving it again
    // would make present_hook its own predecessor and let it call itself without end.
    if (Opal::getRenderDrawHook() != &present_hook) {
        g_previous_draw_hook = Opal::getRenderDrawHook();
        // The init and deinit hooks are passed back as they were read, since the three are set
        // together.
        Opal::setRenderHooks(Opal::getRenderInitHook(), &present_hook, Opal::getRenderDeinitHook());
    }
    setup_status_ = static_cast<std::int32_t>(app.setup(0));
    // Read before the failure branch, because app refers to the object that application_.reset()
    // destroys. A failed set-up thus still reports its status and API.
    active_graphics_api_ = runtime_graphics_api(app.activeGraphicsAPI);
    if (setup_status_ != 0) {
        std::fprintf(stderr, "Opal setup failed (%d)\n", setup_status_);
        application_.reset();
        return;
    }
    watch_quit(app.rasterShaderCache.get());
    app.setFullScreen(config.window_mode == 1, config.display_index, config.display_width, config.display_height);
    refresh_localized_textures();
    std::printf("Opal renderer initialized\n");
}

bool OpalContext::is_ready() { return application_ != nullptr; }
std::int32_t OpalContext::setup_status() { return setup_status_; }
std::int32_t OpalContext::active_graphics_api() { return active_graphics_api_; }

bool OpalContext::apply_config_change(const n64os::renderer::GraphicsConfig& old_config,
                                      const n64os::renderer::GraphicsConfig& new_config) {
    if (application_ == nullptr || old_config == new_config) return false;
    Opal::Application& app = *application_;
    if (old_config.window_mode != new_config.window_mode || old_config.display_index != new_config.display_index ||
        old_config.display_width != new_config.display_width ||
        old_config.display_height != new_config.display_height ||
        old_config.display_refresh_rate != new_config.display_refresh_rate) {
        app.setFullScreen(new_config.window_mode == 1, new_config.display_index, new_config.display_width,
                          new_config.display_height);
    }
    // The whole record is mapped again, not just the differences. The graphics API is not part of
    // that mapping, so a new choice of API waits for the next start.
    map_graphics_config(app.userConfig, new_config);
    app.pushUserConfiguration(true);
    if (old_config.antialiasing != new_config.antialiasing) app.updateMultisampling();
    return true;
}

void OpalContext::set_present_mode() {
    if (application_ == nullptr) return;
    application_->hostOptions.presentationMode = Opal::HostOptions::SkipBuffering;
    application_->publishHostOptions();
}

void OpalContext::process_gfx_task(const n64os::OSTaskRecord& task) {
    if (application_ == nullptr || application_->graphicsState == nullptr) return;
    Opal::Application& app = *application_;
    Opal::GraphicsState& state = *app.graphicsState;
    {
        // The configuration and the swap chain size are read together under one lock. The block
        // ends before the display list runs, so the lock is not held during that work.
        Opal::SharedResources& shared = *app.sharedResources;
        std::lock_guard<std::mutex> lock(shared.configurationMutex);
        widescreen::set_logical_width(
            logical_screen_width(shared.userConfig, shared.swapChainWidth, shared.swapChainHeight));
    }
    state.rsp.reset();
    // The selection must be in place before the interpreter runs, because the light address hook
    // set below looks addresses up through the same module. It is released once the list has been
    // processed.
    lights::select_frame_lights(task.data_ptr(), task.data_size());
    clear_host_translation(state);
    state.addressTranslator = [](std::uint32_t) -> std::uint8_t* { return nullptr; };
    state.rsp.lightAddressHook = lights::translate_light_address;
    // The masks keep the low 26 bits and turn a CPU address into an RDRAM offset: 0x80123456
    // becomes 0x00123456.
    app.interpreter->loadUcode(task.ucode() & 0x3FFFFFFu, task.ucode_data() & 0x3FFFFFFu, true);
    // Has to follow loadUcode, so that the table patched is the one this task's commands are
    // dispatched through.
    patch_matrix_handler(*app.interpreter);
    app.processDisplayLists(app.emulatorPointers.rdram, task.data_ptr() & 0x3FFFFFFu, 0, true);
    clear_host_translation(state);
    lights::release_selection();
}

void OpalContext::run_idle_workload(std::uint32_t) {}

void OpalContext::present_frame(bool only_if_changed) {
    if (application_ == nullptr) return;
    report_device_loss();
    refresh_localized_textures();
    // Must precede the update calls, which read the VI registers through the pointers into g_vi.
    g_vi = n64os::vi_register_snapshot();
    if (only_if_changed) {
        application_->updateScreenIfChanged();
    } else {
        application_->updateScreen();
    }
}

void OpalContext::report_device_loss() {
    if (device_loss_reported_ || application_->device == nullptr || !application_->device->is_device_lost()) return;
    // Set before reporting, so later frames return early and the message appears once per context.
    device_loss_reported_ = true;
    n64os::report_error(kDeviceLostText);
}

// The lights and the game-side hooks are reset even when there is no renderer; only the last step
// needs one.
void OpalContext::on_game_reset() {
    lights::reset_frame_lights();
    if (g_game_side.reset_port_state != nullptr) g_game_side.reset_port_state();
    if (application_ != nullptr && application_->graphicsState != nullptr) application_->graphicsState->reset();
}

void OpalContext::release_renderer() {
    if (application_ == nullptr) return;
    // Unregistered before the shutdown, so a quit arriving meanwhile cannot reach a cache that is
    // being taken down. The Application object itself stays until the destructor.
    unwatch_quit(application_->rasterShaderCache.get());
    application_->shutdown();
}

std::uint32_t OpalContext::display_refresh_rate() {
    // 60 stands in until there is a renderer to ask.
    if (application_ == nullptr || application_->sharedResources == nullptr) return 60;
    return application_->sharedResources->readDisplayRefreshRate();
}

float OpalContext::resolution_scale_factor() {
    if (application_ == nullptr || application_->sharedResources == nullptr) return 1.0f;
    Opal::SharedResources& shared = *application_->sharedResources;
    std::lock_guard<std::mutex> lock(shared.configurationMutex);
    // The namespace is needed: inside this method the plain name finds the member, which hides the
    // free function.
    return renderer::resolution_scale_factor(application_->userConfig, shared.swapChainHeight);
}

void OpalContext::refresh_localized_textures() {
    if (application_ == nullptr || application_->textureCache == nullptr) return;
    const localization::Language& language = localization::current_language();
    // The flag lets the first call through whatever the language code is; after that only a change
    // of code does any work.
    if (language_applied_ && language.code == applied_language_) return;
    // Recorded before the loading is tried. present_frame comes here every frame, so a missing
    // folder or a failed load is reported once per language change and not retried each frame.
    language_applied_ = true;
    applied_language_ = language.code;
    Opal::TextureCache& cache = *application_->textureCache;
    if (language.original) {
        cache.clearReplacements();
        std::printf("Localized Opal textures disabled (original Japanese)\n");
        return;
    }
    const std::filesystem::path folder = localization::localized_texture_folder(language);
    std::error_code error;
    // With the error_code form, a file system error counts as a missing folder and does not throw.
    if (!folder.empty() && std::filesystem::is_directory(folder, error)) {
        if (cache.loadReplacementDirectory(Opal::ReplacementSource{folder, {}})) {
            std::printf("Localized Opal textures loaded: %s\n", folder.string().c_str());
        } else {
            std::fprintf(stderr, "Unable to load localized Opal textures: %s\n", folder.string().c_str());
        }
        return;
    }
    // Without this, the previous language's textures would stay on screen.
    cache.clearReplacements();
    std::fprintf(stderr, "Localized Opal texture directory is missing: %s\n", folder.string().c_str());
}

void reserve_window_event_filter() { Opal::ApplicationWindow::reserveSdlEventFilter(); }

void create_opal_context(std::unique_ptr<n64os::renderer::RendererContext>& out, std::uint8_t* rdram,
                         n64os::NativeWindowRef window, bool developer_mode) {
    out = std::make_unique<OpalContext>(rdram, window, developer_mode);
}

}  // namespace zentorik::renderer
