/*
 * Checks the path from devices to the game's controller read. The composition tests call
 * compose_frame_input directly with the default bindings, a key array and a GamepadState. The
 * VirtualGamepad tests attach pads through SDL, and pump() then passes the queued events to the
 * input module and updates its frame once. After that, get_n64_input shows what the game would
 * read and the recorder shows what rumble was sent. The menu, the binding capture and the open pad
 * are process-wide state, so the fixture closes them after each test.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "camera/free_camera.hpp"
#include "input/input.hpp"
#include "menu/pc_menu.hpp"

namespace {

namespace input = zentorik::input;
namespace menu = zentorik::menu;
using input::InputAction;

// An SDL-style key array built from the scancodes that are down. An empty brace list also selects
// this constructor and gives an array with no key pressed.
struct Keys {
    std::array<std::uint8_t, 512> state{};
    Keys(std::initializer_list<SDL_Scancode> down) {
        for (SDL_Scancode k : down) state[k] = 1;
    }
};

// Passing the full count 512 stands for a window with keyboard focus.
input::FrameInput compose(const Keys& keys, bool camera_active, const input::GamepadState& pad = {}) {
    return input::compose_frame_input(input::default_bindings(), keys.state.data(), 512, pad, camera_active);
}

TEST(PadComposition, KeysGiveButtonsAndANormalisedStick) {
    struct Case {
        const char* what;
        Keys keys;
        std::uint16_t buttons;
        float x, y;
    };
    // W and D give the raw stick (1, 1) with length 1.414; dividing by that length leaves 0.707 on
    // each axis, so a diagonal is no faster than a straight push. W and S cancel to 0, which must
    // not be divided by its length.
    const float d = 1.0f / std::sqrt(2.0f);
    // The mask 0x0F1F has nine bits set, as many as there are keys in its row, so a lost or shared
    // bit would show.
    const Case cases[] = {
        {"W and D", {SDL_SCANCODE_W, SDL_SCANCODE_D}, 0, d, d},
        {"W and S", {SDL_SCANCODE_W, SDL_SCANCODE_S}, 0, 0.0f, 0.0f},
        {"A", {SDL_SCANCODE_A}, 0, -1.0f, 0.0f},
        {"Space C Z Return Q", {SDL_SCANCODE_SPACE, SDL_SCANCODE_C, SDL_SCANCODE_Z, SDL_SCANCODE_RETURN, SDL_SCANCODE_Q},
         input::kButtonA | input::kButtonB | input::kButtonZ | input::kButtonStart | input::kButtonL, 0, 0},
        {"E arrows IJKL", {SDL_SCANCODE_E, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT,
                           SDL_SCANCODE_I, SDL_SCANCODE_K, SDL_SCANCODE_J, SDL_SCANCODE_L},
         0x0F1F, 0, 0},
        {"PageUp PageDown set no button", {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_PAGEDOWN}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        input::FrameInput f = compose(c.keys, false);
        EXPECT_EQ(f.buttons, c.buttons) << c.what;
        EXPECT_FLOAT_EQ(f.stick_x, c.x) << c.what;
        EXPECT_FLOAT_EQ(f.stick_y, c.y) << c.what;
    }
    // An analog stick inside the unit circle passes unchanged.
    input::GamepadState pad;
    // This gives 11808 / 24575 = 0.48 on one axis. The length is below 1, so scaling it up to the
    // unit circle would be wrong and would lose the analog range.
    pad.axes[SDL_CONTROLLER_AXIS_LEFTX] = 20000;
    input::FrameInput f = compose({}, false, pad);
    EXPECT_FLOAT_EQ(f.stick_x, (20000.0f - 8192.0f) / (32767.0f - 8192.0f));
}

TEST(PadComposition, TheFreeCameraTakesTheCameraControls) {
    // E held with K: zoom out instead of pitch; the N64 R and C buttons stay released.
    input::FrameInput zoom = compose({SDL_SCANCODE_E, SDL_SCANCODE_K}, true);
    EXPECT_EQ(zoom.pitch, 0.0f);
    EXPECT_EQ(zoom.zoom, 1.0f);
    EXPECT_EQ(zoom.buttons, 0);
    // Without E the same K key pitches, and L turns independently of it.
    input::FrameInput pitch = compose({SDL_SCANCODE_K, SDL_SCANCODE_L}, true);
    EXPECT_EQ(pitch.pitch, 1.0f);
    EXPECT_EQ(pitch.zoom, 0.0f);
    EXPECT_EQ(pitch.turn, 1.0f);
    EXPECT_EQ(pitch.buttons, 0);
    // The D-pad and the zoom keys zoom, the larger of each pair counting once.
    EXPECT_EQ(compose({SDL_SCANCODE_UP, SDL_SCANCODE_PAGEUP}, true).zoom, -1.0f);
    // Only the vertical D-pad directions are taken for the zoom; left still reaches the game as
    // its button.
    EXPECT_EQ(compose({SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT}, true).buttons, input::kDpadLeft);
}

// The gamepad as SDL's virtual joystick; its rumble calls are recorded.
struct Rumble {
    std::uint16_t low, high;
};
// A global, because SDL calls the recorder through a plain function pointer and the descriptor
// sets no user data. SetUp clears it for each test.
std::vector<Rumble> g_rumbles;
// Returning 0 tells SDL that the rumble succeeded.
int record_rumble(void*, Uint16 low, Uint16 high) {
    g_rumbles.push_back({low, high});
    return 0;
}

class VirtualGamepad : public testing::Test {
protected:
    // SDL counts the initialisations of a subsystem, so the quit call below has to name the same
    // flags to balance this one.
    static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS); }
    void SetUp() override {
        input::store_background_flag(true);  // no window has focus here
        g_rumbles.clear();
    }
    void TearDown() override {
        // This calls detach_device and not detach, because detach erases from the vector that the
        // loop is walking.
        for (SDL_JoystickID id : attached_) {
            detach_device(id);
        }
        // The removal events have to reach the input module before the pad is closed. The menu and
        // the rumble request are reset last, as a failed assertion may have left either of them
        // on.
        pump();
        input::close_gamepad();
        if (menu::is_open()) menu::toggle();
        input::set_rumble(0, false);
    }

    // Attaches a pad and returns its joystick instance id (device indices shift as pads go).
    SDL_JoystickID attach(const char* name) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // The pad offers the full set of standard axes and buttons, so the tests can use SDL's
        // controller constants as indices.
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        desc.Rumble = record_rumble;
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        attached_.push_back(id);
        return id;
    }
    static void detach_device(SDL_JoystickID id) {
        // SDL detaches by device index, which shifts as pads come and go, so the index is looked
        // up from the stable instance id each time. An id that is already gone matches nothing and
        // the call does nothing.
        for (int i = 0; i < SDL_NumJoysticks(); i++) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                return;
            }
        }
    }
    void detach(SDL_JoystickID id) {
        detach_device(id);
        std::erase(attached_, id);
    }
    // What the runtime's window callback does each main-loop iteration.
    static void pump() {
        SDL_Event event;
        // The queue is drained before the single frame update, so one pump equals one main-loop
        // iteration however many events are waiting. Values set on a virtual pad also become
        // visible only through a pump.
        while (SDL_PollEvent(&event) != 0) {
            input::handle_sdl_event(event);
        }
        input::update_frame();
    }
    // The open joystick of a pad (the input module has it open).
    static SDL_Joystick* joystick(SDL_JoystickID id) { return SDL_JoystickFromInstanceID(id); }

    std::vector<SDL_JoystickID> attached_;
};

TEST_F(VirtualGamepad, HotPlugUsesTheFirstPadAndSwitchesWhenItIsUnplugged) {
    testing::internal::CaptureStdout();
    SDL_JoystickID first = attach("Pad One");
    pump();
    SDL_JoystickID second = attach("Pad Two");
    pump();
    EXPECT_TRUE(input::gamepad_connected());
    EXPECT_EQ(input::gamepad_name(), "Pad One");
    EXPECT_EQ(input::get_port_presence(0).accessory, 1u);
    // The second pad was never in use, so unplugging it changes neither the name nor the log. That
    // is why the expected output has only two connections although pads were attached three times.
    detach(second);
    pump();
    EXPECT_EQ(input::gamepad_name(), "Pad One");
    second = attach("Pad Two");
    pump();
    // With its pad gone, the module changes over to the one still attached, without a new plug-in
    // event for it.
    detach(first);
    pump();
    EXPECT_EQ(input::gamepad_name(), "Pad Two");
    detach(second);
    pump();
    EXPECT_FALSE(input::gamepad_connected());
    EXPECT_EQ(input::get_port_presence(0).accessory, 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Gamepad connected: Pad One\nGamepad disconnected.\nGamepad connected: Pad Two\nGamepad disconnected.\n");
    for (int port = 1; port < 4; port++) {
        EXPECT_EQ(input::get_port_presence(port).device, 0u);
        // A sentinel: a refused port must return false and leave the outputs as they were. Null
        // pointers are accepted for outputs the caller does not want.
        std::uint16_t b = 7;
        EXPECT_FALSE(input::get_n64_input(port, &b, nullptr, nullptr));
        EXPECT_EQ(b, 7);
    }
}

TEST_F(VirtualGamepad, ButtonsReachTheGameUnlessTheMenuIsOpen) {
    testing::internal::CaptureStdout();
    SDL_JoystickID pad = attach("Pad");
    pump();
    testing::internal::GetCapturedStdout();
    SDL_JoystickSetVirtualButton(joystick(pad), SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(joystick(pad), SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pump();
    std::uint16_t buttons = 0;
    float x = 0, y = 0;
    ASSERT_TRUE(input::get_n64_input(0, &buttons, &x, &y));
    EXPECT_EQ(buttons, input::kButtonA);
    EXPECT_EQ(x, 1.0f);

    // Back opens the menu once however long it is held; the game then reads a released pad.
    SDL_JoystickSetVirtualButton(joystick(pad), SDL_CONTROLLER_BUTTON_BACK, 1);
    // Two updates with Back held: if the level and not the press toggled the menu, the second one
    // would close it again.
    pump();
    pump();
    EXPECT_TRUE(menu::is_open());
    ASSERT_TRUE(input::get_n64_input(0, &buttons, &x, &y));
    EXPECT_EQ(buttons, 0);
    EXPECT_EQ(x, 0.0f);
    // A is still down from the start of the test. The menu blocks the game's read, not the
    // snapshot that the menu itself uses.
    EXPECT_EQ(input::snapshot_source_value(1), 1.0f) << "the pad must still navigate the menu";

    // Back while a binding capture runs cancels the capture and leaves the menu open.
    SDL_JoystickSetVirtualButton(joystick(pad), SDL_CONTROLLER_BUTTON_BACK, 0);
    // The release needs its own pump, otherwise the next press would not be seen as a new one.
    pump();
    // A and the stick are still held, so this capture is in its wait for release when Back
    // arrives.
    input::begin_binding_capture(static_cast<std::size_t>(InputAction::pause), true);
    SDL_JoystickSetVirtualButton(joystick(pad), SDL_CONTROLLER_BUTTON_BACK, 1);
    pump();
    EXPECT_FALSE(input::is_capturing_binding());
    EXPECT_TRUE(menu::is_open());
    SDL_JoystickSetVirtualButton(joystick(pad), SDL_CONTROLLER_BUTTON_BACK, 0);
    pump();
    SDL_JoystickSetVirtualButton(joystick(pad), SDL_CONTROLLER_BUTTON_BACK, 1);
    pump();
    EXPECT_FALSE(menu::is_open());
    ASSERT_TRUE(input::get_n64_input(0, &buttons, &x, &y));
    // With the menu closed, the A button that was held throughout reaches the game again.
    EXPECT_EQ(buttons, input::kButtonA);
}

// A press let go before the game's next read (a quick tap, or a lagging game that reads the pad
// less often than once a retrace) still reaches the game, in one read only.
TEST_F(VirtualGamepad, APressLetGoBeforeTheGameReadsIsReadOnce) {
    testing::internal::CaptureStdout();
    const SDL_JoystickID pad = attach("Pad");
    pump();
    testing::internal::GetCapturedStdout();
    // Pushes a press and its release as events without touching the virtual pad's state. The
    // polled state therefore never shows the button, and the tap can only be noticed from the
    // events.
    const auto tap = [pad](std::uint8_t button) {
        for (const Uint32 type : {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}) {
            SDL_Event event{};
            event.type = type;
            event.cbutton.which = pad;
            event.cbutton.button = button;
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
    };
    std::uint16_t buttons = 0;
    float x = 0, y = 0;
    tap(SDL_CONTROLLER_BUTTON_A);
    pump();
    // Two pumps pass without a read between them, so the second update must add to the remembered
    // presses and not replace them.
    tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    pump();
    ASSERT_TRUE(input::get_n64_input(0, &buttons, &x, &y));
    EXPECT_EQ(buttons, input::kButtonA | input::kDpadLeft) << "both taps since the last read";
    ASSERT_TRUE(input::get_n64_input(0, &buttons, &x, &y));
    EXPECT_EQ(buttons, 0) << "a tap is read once";

    // A tap while the PC menu is open never reaches the game.
    menu::toggle();
    tap(SDL_CONTROLLER_BUTTON_A);
    pump();
    // The tap is older than the closing of the menu, so it must be dropped and not delivered late
    // by the first read afterwards.
    menu::toggle();
    pump();
    ASSERT_TRUE(input::get_n64_input(0, &buttons, &x, &y));
    EXPECT_EQ(buttons, 0);
}

TEST_F(VirtualGamepad, RumbleFollowsTheRequestOncePerChange) {
    testing::internal::CaptureStdout();
    attach("Pad");
    pump();
    testing::internal::GetCapturedStdout();
    // The counts below start here, whatever opening the pad may have sent.
    g_rumbles.clear();
    input::set_rumble(1, true);  // another port: ignored
    pump();
    EXPECT_TRUE(g_rumbles.empty());
    input::set_rumble(0, true);
    pump();
    // The request is repeated unchanged and another frame passes, yet one call is expected: a call
    // goes out when the state changes, not with each request or frame.
    input::set_rumble(0, true);
    pump();
    ASSERT_EQ(g_rumbles.size(), 1u);
    EXPECT_EQ(g_rumbles[0].low, 0xFFFF);
    EXPECT_EQ(g_rumbles[0].high, 0xFFFF);
    input::set_rumble(0, false);
    pump();
    ASSERT_EQ(g_rumbles.size(), 2u);
    EXPECT_EQ(g_rumbles[1].low, 0);
}

}  // namespace
