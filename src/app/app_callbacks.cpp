#include "app/app_callbacks.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/window_icon.hpp"
#include "input/input.hpp"
#include "n64os/sdk_records.hpp"
#include "recomp/game_registry.hpp"
#include "rsp/asp_main.hpp"

namespace zentorik::app {
namespace {

constexpr const char* kTitle = "Zento64";
constexpr n64os::NativeWindowRef kNoWindow{};

std::atomic<ErrorDialogPresenter> g_presenter{nullptr};
std::once_flag g_start_once;

void set_window_icon(SDL_Window* window) {
    std::span<const unsigned char> png = window_icon_png();
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) {
        std::fprintf(stderr, "Could not decode the application icon: %s\n", stbi_failure_reason());
        return;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, 4 * width, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        std::fprintf(stderr, "Could not create the application icon: %s\n", SDL_GetError());
    } else {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
    stbi_image_free(pixels);
}

}  // namespace

n64os::NativeWindowRef open_game_window(std::uintptr_t) {
    SDL_SetHint("SDL_APP_NAME", kTitle);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return kNoWindow;
    }
    zentorik::input::open_first_gamepad();
    SDL_Window* window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                          SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
        return kNoWindow;
    }
    set_window_icon(window);

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) {
        std::fprintf(stderr, "SDL_GetWindowWMInfo failed: %s\n", SDL_GetError());
        return kNoWindow;
    }
    n64os::NativeWindowRef ref;
    ref.thread_id = static_cast<std::uint32_t>(gettid());
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        ref.display = info.info.x11.display;
        ref.x11_window = info.info.x11.window;
        ref.window = reinterpret_cast<void*>(static_cast<std::uintptr_t>(info.info.x11.window));
        return ref;
    }
#endif
    std::fprintf(stderr, "SDL_GetWindowWMInfo failed: %s\n", "the window is not an X11 window");
    return kNoWindow;
}

void pump_events(std::uintptr_t) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        zentorik::input::handle_sdl_event(event);
        if (event.type == SDL_QUIT) {
            recomp::request_quit();
        }
    }
    zentorik::input::update_frame();
}

void start_game_once() {
    std::printf("Starting Zento64...\n");
    std::fflush(stdout);
    recomp::launch_registered_game(kGameId, std::string());
}

void start_game_on_first_vi() { std::call_once(g_start_once, start_game_once); }

recomp::RspUcodeFunction* lookup_rsp_ucode(const n64os::OSTaskRecord* task) {
    if (task->type() == rsp::kAudioTaskType) {
        return rsp::run_audio_task;
    }
    std::fprintf(stderr, "RSP task type %u is not handled by the recompiled RSP code\n", task->type());
    return nullptr;
}

void show_error_dialog(const char* text) {
    if (ErrorDialogPresenter presenter = g_presenter.load()) {
        presenter(kTitle, text);
        return;
    }
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kTitle, text, nullptr) != 0) {
        std::fprintf(stderr, "Could not display error dialog: %s\n%s\n", SDL_GetError(), text);
    }
}

void set_error_dialog_presenter(ErrorDialogPresenter presenter) { g_presenter.store(presenter); }

bool developer_mode_requested(int argc, const char* const* argv) {
    static constexpr char kFlag[] = "--opal-developer";
    for (int i = 1; i < argc; i++) {
        if (argv[i] != nullptr && std::strlen(argv[i]) == sizeof(kFlag) - 1 &&
            std::memcmp(argv[i], kFlag, sizeof(kFlag) - 1) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace zentorik::app
