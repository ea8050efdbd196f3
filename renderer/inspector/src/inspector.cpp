/*
 * Runs one ImGui context over an SDL or Win32 window and records its frames into a command list. A
 * frame is built between newFrame and endFrame, which hold frameMutex from the one call to the
 * other; draw takes the same mutex and records the finished draw data. Input arrives separately
 * through handleSdlEvent or handleWindowMessage, whose result tells the caller whether ImGui wants
 * the event for itself. InspectorSlot owns the inspector, creates and drops it on toggling, and
 * takes its own mutex around these calls, so each of them finds either a complete inspector or
 * none.
 */
#include "opal/inspector/inspector.hpp"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <backends/imgui_impl_win32.h>

// The Win32 back end's message handler (its header leaves the declaration to the caller).
extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#endif

#include <cstdio>
#include <string>

#include "opal/inspector/debug_draw_context.hpp"
#include "opal/inspector/imgui_renderer.hpp"

namespace Opal {
namespace {

// ImGui's button of an SDL mouse button; -1 for none.
int imguiButton(std::uint8_t button) {
    // SDL numbers the middle button 2 and the right one 3, while ImGui has right as 1 and middle
    // as 2, so subtracting one would swap them.
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
    }
}

// Hands the pointer, button and key events to the queue; true when the event was one of them (the
// back end then never sees it). A button event moves the pointer to where it happened first.
bool queueInput(ImGuiInputQueue& input, const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEMOTION:
        input.pointerMoved(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        input.pointerMoved(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        if (const int button = imguiButton(event.button.button); button >= 0) {
            input.buttonChanged(static_cast<std::size_t>(button), event.type == SDL_MOUSEBUTTONDOWN);
        }
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const std::uint16_t mod = event.key.keysym.mod;
        ImGuiInputQueue::Modifiers modifiers;
        modifiers.ctrl = (mod & KMOD_CTRL) != 0;
        modifiers.shift = (mod & KMOD_SHIFT) != 0;
        modifiers.alt = (mod & KMOD_ALT) != 0;
#if !defined(_WIN32)
        modifiers.super = (mod & KMOD_GUI) != 0;  // the Windows key stays the system's
#endif
        input.keyChanged(static_cast<std::size_t>(event.key.keysym.scancode), event.type == SDL_KEYDOWN, modifiers);
        return true;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_LEAVE) input.pointerLeft();
        return false;  // the back end takes the focus changes
    default:
        return false;
    }
}

// ImGui keeps pointing at the settings path: it lives until the process ends.
std::string& iniPathText() {
    // The string is allocated once and not freed, so a context destroyed during process exit can
    // still read its path for the last settings write.
    static std::string* text = new std::string();
    return *text;
}

}  // namespace

Inspector::Inspector(rhi::RenderDevice& device, rhi::RenderSwapChain* swapChain, rhi::PixelFormat swapChainFormat,
                     GraphicsAPI graphicsAPI, SDL_Window* sdlWindow, std::uint64_t win32Window)
    : device(device), swapChain(swapChain), graphicsAPI(graphicsAPI), sdlWindow(sdlWindow), win32Window(win32Window) {
    IMGUI_CHECKVERSION();
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGui::StyleColorsDark();

    // The platform back ends are tried in order, SDL first; Win32 gets its turn when there is no
    // SDL window or its set-up failed. platformBackend records the one that started, and newFrame,
    // the event handlers and the destructor go by it.
    if (sdlWindow != nullptr) {
        const bool initialised = graphicsAPI == GraphicsAPI::D3D12 ? ImGui_ImplSDL2_InitForD3D(sdlWindow)
                                                                   : ImGui_ImplSDL2_InitForVulkan(sdlWindow);
        if (initialised) platformBackend = PlatformBackend::Sdl;
    }
#if defined(_WIN32)
    if (platformBackend == PlatformBackend::None && win32Window != 0 &&
        ImGui_ImplWin32_Init(reinterpret_cast<void*>(static_cast<std::uintptr_t>(win32Window)))) {
        platformBackend = PlatformBackend::Win32;
    }
#endif
    if (platformBackend == PlatformBackend::None) {
        // No platform back end feeds keys, but ImGui's keyboard navigation wants every key mapped:
        // map them to key slots nothing presses.
        ImGuiIO& io = ImGui::GetIO();
        // Takes the last ImGuiKey_COUNT slots of KeysDown: with 512 slots and 22 keys, for
        // example, key 0 maps to slot 490 and key 21 to slot 511, so the mapping stays inside the
        // array.
        constexpr int kUnpressedKeys = IM_ARRAYSIZE(io.KeysDown) - ImGuiKey_COUNT;
        for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = kUnpressedKeys + key;
    }
    switch (graphicsAPI) {
    case GraphicsAPI::D3D12:
        renderer = ImGuiRenderer::create(device, rhi::ShaderFormat::DXIL, swapChainFormat);
        break;
    case GraphicsAPI::Vulkan:
        renderer = ImGuiRenderer::create(device, rhi::ShaderFormat::SPIRV, swapChainFormat);
        break;
    // Other values leave renderer null: frames can still be built, and draw then returns without
    // recording anything.
    default:
        break;
    }
}

Inspector::~Inspector() {
    // The back ends' shutdown functions work on the current context, so this one is made current
    // first and destroyed last.
    ImGui::SetCurrentContext(context);
    renderer.reset();
    if (platformBackend == PlatformBackend::Sdl) ImGui_ImplSDL2_Shutdown();
#if defined(_WIN32)
    if (platformBackend == PlatformBackend::Win32) ImGui_ImplWin32_Shutdown();
#endif
    ImGui::DestroyContext(context);  // writes the settings file, if there is one
}

void Inspector::setIniPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    // ImGui stores just the pointer, and assign may move the characters, so IniFilename is set
    // again after each change. The text is UTF-8, copied from char8_t to char unit by unit.
    iniPathText().assign(text.begin(), text.end());
    ImGui::GetIO().IniFilename = iniPathText().c_str();
}

void Inspector::newFrame(const std::function<void()>& inputCallback) {
    // The lock is released in endFrame, so the two calls must come in pairs and on the same
    // thread; a draw from another thread waits until the frame is complete.
    frameMutex.lock();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    if (platformBackend == PlatformBackend::Sdl) {
        ImGui_ImplSDL2_NewFrame();
        // The queue is applied after the back end's own step and before ImGui::NewFrame, which
        // reads the input from io.
        input.apply(io);
#if defined(_WIN32)
    } else if (platformBackend == PlatformBackend::Win32) {
        ImGui_ImplWin32_NewFrame();
#endif
    } else if (swapChain != nullptr) {
        io.DisplaySize = ImVec2(static_cast<float>(swapChain->get_width()), static_cast<float>(swapChain->get_height()));
    }
    if (renderer != nullptr) {
        renderer->setFontAtlas(*io.Fonts);
    } else {
        // ImGui's frame needs a built atlas even when nothing draws it.
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    if (io.DisplaySize.x <= 0.0f || io.DisplaySize.y <= 0.0f) {
        io.DisplaySize = ImVec2(1.0f, 1.0f);  // a minimised window: ImGui refuses an empty display
    }
    if (inputCallback) inputCallback();
    ImGui::NewFrame();
    debugDrawContext().newFrame();
}

void Inspector::endFrame() {
    ImGui::Render();
    debugDrawContext().endFrame();
    frameEnded = true;
    frameMutex.unlock();
}

void Inspector::draw(rhi::RenderCommandList& list, const rhi::RenderFramebuffer& framebuffer) {
    std::lock_guard<std::mutex> lock(frameMutex);
    if (!frameEnded || renderer == nullptr) return;
    ImGui::SetCurrentContext(context);
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr) return;
    renderer->draw(list, *data, framebuffer);
}

bool Inspector::handleSdlEvent(const SDL_Event& event) {
    ImGui::SetCurrentContext(context);
    if (platformBackend != PlatformBackend::Sdl) return false;
    // Wheel, text and window events fall through the queue to the back end; an event that neither
    // of them takes goes straight back to the caller.
    if (!queueInput(input, event) && !ImGui_ImplSDL2_ProcessEvent(&event)) return false;
    // These flags were worked out by the last ImGui::NewFrame, so an event is judged by what was
    // hovered or focused in that frame.
    const ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return io.WantCaptureKeyboard;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return io.WantCaptureMouse;
    default:
        return false;
    }
}

bool Inspector::handleWindowMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
#if defined(_WIN32)
    if (platformBackend != PlatformBackend::Win32) return false;
    ImGui::SetCurrentContext(context);
    ImGui_ImplWin32_WndProcHandler(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(win32Window)), message,
                                   static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    const ImGuiIO& io = ImGui::GetIO();
    return inspectorTakesWindowMessage(message, io.WantCaptureKeyboard, io.WantCaptureMouse);
#else
    (void)message;
    (void)wParam;
    (void)lParam;
    return false;
#endif
}

// Decides by message number: the five key messages follow wantsKeyboard, and 0x0200 to 0x020E
// inclusive follow wantsMouse. For example, 0x0201 with wantsMouse set gives true, while 0x020F
// gives false whatever the flags are.
bool inspectorTakesWindowMessage(std::uint32_t message, bool wantsKeyboard, bool wantsMouse) {
    constexpr std::uint32_t kKeyDown = 0x0100, kKeyUp = 0x0101, kChar = 0x0102, kSysKeyDown = 0x0104,
                            kSysKeyUp = 0x0105, kFirstMouse = 0x0200, kLastMouse = 0x020E;
    switch (message) {
    case kKeyDown:
    case kKeyUp:
    case kChar:
    case kSysKeyDown:
    case kSysKeyUp:
        return wantsKeyboard;
    default:
        return message >= kFirstMouse && message <= kLastMouse && wantsMouse;
    }
}

void InspectorSlot::drawFrame(const FrameCallbacks& callbacks) {
    // The mutex is held while the callbacks run, so a callback must not call a locking method of
    // this slot, which would deadlock. Window drawing has to stay between newFrame and endFrame.
    std::lock_guard<std::mutex> lock(mutex);
    if (inspector == nullptr) return;
    inspector->newFrame(callbacks.input);
    if (callbacks.frameDraw) callbacks.frameDraw();
    if (inspectorShown && callbacks.developerWindows) callbacks.developerWindows();
    inspector->endFrame();
}

void InspectorSlot::draw(rhi::RenderCommandList& list, const rhi::RenderFramebuffer& framebuffer) {
    std::lock_guard<std::mutex> lock(mutex);
    if (inspector != nullptr) inspector->draw(list, framebuffer);
}

std::function<void(rhi::RenderCommandList&, const rhi::RenderFramebuffer&)> InspectorSlot::drawHook() {
    // The hook captures the slot by pointer, so the slot must outlive it; the inspector is looked
    // up at each call and may come and go meanwhile.
    return [this](rhi::RenderCommandList& list, const rhi::RenderFramebuffer& framebuffer) { draw(list, framebuffer); };
}

void InspectorSlot::toggleInspector(bool developerMode, bool hasFrameDrawCallback,
                                    const std::function<std::unique_ptr<Inspector>()>& create) {
    if (!developerMode) {
        std::printf("Inspector is not available: developer mode is not enabled in the configuration.\n");
        std::fflush(stdout);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    inspectorShown = !inspectorShown;
    if (inspectorShown) {
        if (inspector == nullptr && create) inspector = create();
        inspectorJustOpened = true;
    } else if (!hasFrameDrawCallback) {
        // Without a frame callback nothing is left to draw, so the inspector goes; with one it is
        // kept, and drawFrame goes on without the developer windows.
        inspector.reset();
    }
}

bool InspectorSlot::handleSdlEvent(const SDL_Event& event) {
    std::lock_guard<std::mutex> lock(mutex);
    return inspector != nullptr && inspector->handleSdlEvent(event);
}

bool InspectorSlot::handleWindowMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    std::lock_guard<std::mutex> lock(mutex);
    return inspector != nullptr && inspector->handleWindowMessage(message, wParam, lParam);
}

}  // namespace Opal
