#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "opal/inspector/imgui_input_queue.hpp"
#include "opal/user_configuration.hpp"
#include "rhi/render_interface.hpp"

struct ImGuiContext;
struct SDL_Window;
union SDL_Event;

// The host of every immediate-mode interface the renderer draws over the game: the developer
// windows and the port's settings menu and overlays. It owns none of their content: it creates
// and ends the ImGui context, binds it to the SDL window and to the GPU interface, opens and
// closes one interface frame at a time, records the finished frame into the presented image and
// tells the window's event filter whether ImGui took an event.
//
// Threads and locks: construction and destruction run on the set-up thread or the one that runs
// the window's event filter; newFrame, the callbacks and endFrame on the Gfx Thread; draw on the
// "Opal Present" thread; handleSdlEvent on the event-filter thread and handleWindowMessage on the
// thread whose window messages are hooked. The frame mutex is held from
// newFrame to endFrame and during draw, so draw never reads a frame being built. Every use goes
// through the owner's slot (InspectorSlot), whose mutex is taken before the frame mutex.
// Only one host exists at a time (ImGui's current context is process-wide).
namespace Opal {

class ImGuiRenderer;

class Inspector {
public:
    using GraphicsAPI = UserConfiguration::GraphicsAPI;

    // device and swapChain are borrowed and outlive the host; swapChainFormat is the pixel format
    // of the swap chain's images (the renderer's pipeline draws into them). D3D12 and Vulkan get the
    // GPU interface's renderer in the device's shader format; any other API gets none, and draw
    // records nothing. With an SDL window the SDL2 platform back end is used; without one, on
    // Windows, the Win32 back end for win32Window (the swap chain's HWND); otherwise none. With
    // SDL the window's pointer, button and key events reach ImGui through an ImGuiInputQueue (the
    // back end's own pointer position and key state would let a quick click or tap go unseen),
    // the others through the back end.
    Inspector(rhi::RenderDevice& device, rhi::RenderSwapChain* swapChain, rhi::PixelFormat swapChainFormat,
              GraphicsAPI graphicsAPI, SDL_Window* sdlWindow, std::uint64_t win32Window = 0);
    ~Inspector();
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    // Makes path (UTF-8 of it) ImGui's settings file, kept in a process-wide string that outlives
    // the host. Call right after construction, before the first frame.
    static void setIniPath(const std::filesystem::path& path);

    // Gfx Thread. newFrame locks the frame mutex and leaves it locked: the platform back end's
    // frame, the renderer's (the font atlas), the input callback (if any), ImGui's frame, the debug
    // drawing frame. endFrame builds the draw data, ends the debug drawing frame and unlocks.
    void newFrame(const std::function<void()>& inputCallback);
    void endFrame();

    // Present thread: records the last finished frame into framebuffer (the swap-chain image,
    // in the colour-write layout); nothing before the first endFrame or without a renderer.
    void draw(rhi::RenderCommandList& list, const rhi::RenderFramebuffer& framebuffer);

    // Event-filter thread: whether ImGui took the event (key events while it wants the keyboard,
    // mouse events while it wants the mouse; every other event passes on).
    bool handleSdlEvent(const SDL_Event& event);
    // Hooked thread (Windows, a window without SDL): the message goes to the Win32 back end, then
    // whether ImGui took it (inspectorTakesWindowMessage). False without the Win32 back end.
    bool handleWindowMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    bool hasRenderer() const { return renderer != nullptr; }
    rhi::RenderDevice& renderDevice() const { return device; }
    GraphicsAPI api() const { return graphicsAPI; }
    SDL_Window* window() const { return sdlWindow; }

private:
    rhi::RenderDevice& device;
    rhi::RenderSwapChain* swapChain;
    GraphicsAPI graphicsAPI;
    SDL_Window* sdlWindow;
    [[maybe_unused]] std::uint64_t win32Window;  // read only by the Win32 back end
    ImGuiContext* context = nullptr;
    enum class PlatformBackend { None, Sdl, Win32 } platformBackend = PlatformBackend::None;
    std::unique_ptr<ImGuiRenderer> renderer;
    ImGuiInputQueue input;  // SDL's pointer, buttons and keys; under the slot's mutex
    bool frameEnded = false;
    std::mutex frameMutex;
};

// The one owning slot of the host, with the mutex that guards it: held for a whole interface
// frame, the whole of a draw, each event handed to the host, and creation and destruction.
// Destroying the host under the mutex is safe once the last submission that drew it has finished
// (the present queue waits for each of its submissions before it takes the next record).
class InspectorSlot {
public:
    // The callbacks of one interface frame, each optional.
    struct FrameCallbacks {
        std::function<void()> input;             // inside newFrame, before ImGui's frame starts
        std::function<void()> frameDraw;         // the port's menu and overlays
        std::function<void()> developerWindows;  // only while the inspector is shown
    };

    std::mutex mutex;
    std::unique_ptr<Inspector> inspector;
    bool inspectorShown = false;
    // Raised when the developer key shows the inspector; the graphics-state editor takes it.
    bool inspectorJustOpened = false;

    // Event-filter thread: the developer key that shows and hides the developer windows. Without
    // developer mode it prints why and changes nothing. Showing them creates the host through
    // create when the slot is empty (create also sets its settings path); hiding them destroys the
    // host only when the application has no frame-draw callback, which keeps drawing otherwise.
    void toggleInspector(bool developerMode, bool hasFrameDrawCallback,
                         const std::function<std::unique_ptr<Inspector>()>& create);

    // Gfx Thread: one interface frame; nothing when the slot is empty.
    void drawFrame(const FrameCallbacks& callbacks);
    // Present thread: the present queue's draw hook (the slot outlives the queue that calls it).
    void draw(rhi::RenderCommandList& list, const rhi::RenderFramebuffer& framebuffer);
    std::function<void(rhi::RenderCommandList&, const rhi::RenderFramebuffer&)> drawHook();
    // Event-filter thread.
    bool handleSdlEvent(const SDL_Event& event);
    // Hooked thread.
    bool handleWindowMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
};

// Whether the host takes a window message ImGui has seen: the key and character messages
// (WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP) while it wants the keyboard, the
// mouse messages (0x200 to 0x20E) while it wants the mouse; no other message.
bool inspectorTakesWindowMessage(std::uint32_t message, bool wantsKeyboard, bool wantsMouse);

}  // namespace Opal
