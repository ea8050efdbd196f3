#include "input/input.hpp"

#include <SDL.h>

#include <mutex>

namespace zentorik::input {
namespace {

// The console's controller button bits.
constexpr std::uint16_t kButtonA = 0x8000, kButtonB = 0x4000, kButtonZ = 0x2000, kButtonStart = 0x1000;
constexpr std::uint16_t kDpadUp = 0x0800, kDpadDown = 0x0400, kDpadLeft = 0x0200, kDpadRight = 0x0100;
constexpr std::uint16_t kButtonL = 0x0020, kButtonR = 0x0010;
constexpr std::uint16_t kCUp = 0x0008, kCDown = 0x0004, kCLeft = 0x0002, kCRight = 0x0001;

struct InputState {
    std::filesystem::path config_folder;
    SDL_GameController* pad = nullptr;  // main thread only
    bool pad_open = false;
    bool rumble = false;
    std::uint16_t buttons = 0;
    float stick_x = 0.0f;
    float stick_y = 0.0f;
};

std::mutex g_mutex;
InputState g_state;

float axis(SDL_GameController* pad, SDL_GameControllerAxis a) {
    return static_cast<float>(SDL_GameControllerGetAxis(pad, a)) / 32767.0f;
}

}  // namespace

void init(const std::filesystem::path& config_folder) {
    std::lock_guard lock(g_mutex);
    g_state.config_folder = config_folder;
}

void shutdown() {
    std::lock_guard lock(g_mutex);
    if (g_state.pad != nullptr) {
        SDL_GameControllerClose(g_state.pad);
        g_state.pad = nullptr;
    }
    g_state.pad_open = false;
}

void open_first_gamepad() {
    std::lock_guard lock(g_mutex);
    if (g_state.pad != nullptr) {
        return;
    }
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        if (SDL_IsGameController(i)) {
            g_state.pad = SDL_GameControllerOpen(i);
            if (g_state.pad != nullptr) {
                break;
            }
        }
    }
    g_state.pad_open = g_state.pad != nullptr;
}

void handle_sdl_event(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        open_first_gamepad();
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        std::lock_guard lock(g_mutex);
        if (g_state.pad != nullptr &&
            SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(g_state.pad)) == event.cdevice.which) {
            SDL_GameControllerClose(g_state.pad);
            g_state.pad = nullptr;
            g_state.pad_open = false;
        }
    }
}

void update_frame() {
    std::lock_guard lock(g_mutex);
    SDL_GameController* pad = g_state.pad;
    if (pad == nullptr) {
        g_state.buttons = 0;
        g_state.stick_x = 0.0f;
        g_state.stick_y = 0.0f;
        return;
    }
    struct Binding {
        SDL_GameControllerButton button;
        std::uint16_t bit;
    };
    static constexpr Binding kBindings[] = {
        {SDL_CONTROLLER_BUTTON_A, kButtonA},          {SDL_CONTROLLER_BUTTON_B, kButtonB},
        {SDL_CONTROLLER_BUTTON_START, kButtonStart},  {SDL_CONTROLLER_BUTTON_DPAD_UP, kDpadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDpadDown}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kDpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kDpadRight}, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kButtonL},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kButtonR},
    };
    std::uint16_t buttons = 0;
    for (const Binding& b : kBindings) {
        if (SDL_GameControllerGetButton(pad, b.button)) {
            buttons |= b.bit;
        }
    }
    if (axis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 0.5f) {
        buttons |= kButtonZ;
    }
    float rx = axis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    float ry = axis(pad, SDL_CONTROLLER_AXIS_RIGHTY);
    if (ry < -0.5f) buttons |= kCUp;
    if (ry > 0.5f) buttons |= kCDown;
    if (rx < -0.5f) buttons |= kCLeft;
    if (rx > 0.5f) buttons |= kCRight;
    g_state.buttons = buttons;
    g_state.stick_x = axis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    g_state.stick_y = -axis(pad, SDL_CONTROLLER_AXIS_LEFTY);
}

bool get_n64_input(int port, std::uint16_t* buttons, float* stick_x, float* stick_y) {
    if (port != 0) {
        return false;
    }
    std::lock_guard lock(g_mutex);
    *buttons = g_state.buttons;
    *stick_x = g_state.stick_x;
    *stick_y = g_state.stick_y;
    return true;
}

n64os::PortDescription get_port_presence(int port) {
    if (port != 0) {
        return {0, 0};
    }
    std::lock_guard lock(g_mutex);
    return {1, g_state.pad_open ? 1u : 0u};
}

void set_rumble(int, bool on) {
    std::lock_guard lock(g_mutex);
    g_state.rumble = on;
}

}  // namespace zentorik::input
