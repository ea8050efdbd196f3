#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>

struct ImGuiIO;

// The pointer, mouse buttons and keys of the host's window as ImGui sees them, taken from the
// window's events and handed to ImGui one frame at a time. ImGui reads the input once a frame, and
// the window's events come between frames in any number, so the queue spreads them out:
// - a pointer move reaches ImGui a frame before a button change that came after it (ImGui decides
//   what lies under the pointer from the frame before: a click that arrives with the move that
//   brought the pointer would land on the old place's item, or on nothing);
// - a second change of one button or one key waits for the next frame (a press and release
//   between two frames would otherwise never show as held, and the click or tap were lost);
// - moves in a row make one move.
// Every frame takes at least one waiting event, so nothing waits for ever; a backlog longer than
// kMaxWaiting (frames that do not come) has its oldest events applied at once, in order.
//
// Threads: not synchronised. The host feeds it from its event-filter thread and applies it on the
// frame's thread, both under the host slot's mutex.
namespace Opal {

class ImGuiInputQueue {
public:
    static constexpr std::size_t kButtons = 5;     // ImGui's left, right, middle, and two extra
    static constexpr std::size_t kKeys = 512;      // the entries of io.KeysDown (the back end's key codes)
    static constexpr std::size_t kMaxWaiting = 256;

    struct Modifiers {
        bool ctrl = false, shift = false, alt = false, super = false;
    };

    // The pointer at (x, y) in the window's coordinates.
    void pointerMoved(float x, float y);
    // The pointer left the window: ImGui sees no pointer until it moves in again.
    void pointerLeft();
    // Button (0 left, 1 right, 2 middle, 3 and 4 extra) pressed or released; others are ignored.
    void buttonChanged(std::size_t button, bool down);
    // Key (below kKeys; others are ignored) pressed or released, with the modifiers held after it.
    void keyChanged(std::size_t key, bool down, Modifiers modifiers);

    // Takes the events due in this frame and writes the state into io: the pointer's position
    // (left alone until the first pointer event, so the platform back end's stays), the buttons,
    // and, once a key event came, every key and the modifiers.
    void apply(ImGuiIO& io);

private:
    struct Event {
        enum class Kind : std::uint8_t { Pointer, Button, Key } kind = Kind::Pointer;
        float x = 0.0f, y = 0.0f;  // Pointer
        std::uint16_t index = 0;   // Button, Key
        bool down = false;
        Modifiers modifiers;       // Key
    };
    struct State {
        bool pointerKnown = false;
        float x = 0.0f, y = 0.0f;
        std::array<bool, kButtons> buttons{};
        bool keysKnown = false;
        std::bitset<kKeys> keys;
        Modifiers modifiers;
    };
    void push(const Event& event);
    static void take(State& state, const Event& event);

    std::deque<Event> waiting;
    State state;
};

}  // namespace Opal
