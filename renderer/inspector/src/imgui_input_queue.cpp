/*
 * Queues pointer, button and key events and spreads them over frames, so a quick press and release
 * does not collapse into one unchanged state. The input methods build events for push, and apply,
 * called before ImGui starts a frame, moves those that fit into state and copies state into the io
 * structure. Events leave the queue in arrival order.
 */
#include "opal/inspector/imgui_input_queue.hpp"

#include <imgui.h>

#include <cfloat>

namespace Opal {

static_assert(IM_ARRAYSIZE(ImGuiIO::MouseDown) == ImGuiInputQueue::kButtons);
static_assert(IM_ARRAYSIZE(ImGuiIO::KeysDown) == ImGuiInputQueue::kKeys);

void ImGuiInputQueue::pointerMoved(float x, float y) {
    Event event;
    event.x = x;
    event.y = y;
    push(event);
}

// ImGui reads a position of -FLT_MAX as no mouse present.
void ImGuiInputQueue::pointerLeft() { pointerMoved(-FLT_MAX, -FLT_MAX); }

void ImGuiInputQueue::buttonChanged(std::size_t button, bool down) {
    if (button >= kButtons) return;
    Event event;
    event.kind = Event::Kind::Button;
    event.index = static_cast<std::uint16_t>(button);
    event.down = down;
    push(event);
}

void ImGuiInputQueue::keyChanged(std::size_t key, bool down, Modifiers modifiers) {
    if (key >= kKeys) return;
    Event event;
    event.kind = Event::Kind::Key;
    event.index = static_cast<std::uint16_t>(key);
    event.down = down;
    event.modifiers = modifiers;
    push(event);
}

void ImGuiInputQueue::push(const Event& event) {
    // Successive moves collapse into the latest. A button or key event in between prevents that,
    // so a click keeps the position it was made at.
    if (event.kind == Event::Kind::Pointer && !waiting.empty() && waiting.back().kind == Event::Kind::Pointer) {
        waiting.back() = event;
        return;
    }
    // When the queue is full, the oldest event goes into state without waiting for a frame, so
    // held buttons and keys still end up right.
    if (waiting.size() >= kMaxWaiting) {
        take(state, waiting.front());
        waiting.pop_front();
    }
    waiting.push_back(event);
}

void ImGuiInputQueue::take(State& state, const Event& event) {
    switch (event.kind) {
    case Event::Kind::Pointer:
        state.pointerKnown = true;
        state.x = event.x;
        state.y = event.y;
        break;
    case Event::Kind::Button:
        state.buttons[event.index] = event.down;
        break;
    case Event::Kind::Key:
        state.keysKnown = true;
        state.keys[event.index] = event.down;
        state.modifiers = event.modifiers;
        break;
    }
}

void ImGuiInputQueue::apply(ImGuiIO& io) {
    bool moved = false;
    std::uint32_t buttonsChanged = 0;
    std::bitset<kKeys> keysChanged;
    // Whether the event may reach ImGui in this frame (an event that changes nothing always may).
    const auto due = [&](const Event& e) {
        switch (e.kind) {
        case Event::Kind::Pointer:
            if (state.pointerKnown && state.x == e.x && state.y == e.y) return true;
            if (buttonsChanged != 0) return false;
            moved = true;
            return true;
        case Event::Kind::Button: {
            if (state.buttons[e.index] == e.down) return true;
            const std::uint32_t bit = 1u << e.index;
            // After a move the button change waits for the next call, so ImGui sees the pointer
            // arrive first. Press and release of one button likewise take two calls: down, then
            // up.
            if (moved || (buttonsChanged & bit) != 0) return false;
            buttonsChanged |= bit;
            return true;
        }
        case Event::Kind::Key:
            if (state.keysKnown && state.keys[e.index] == e.down) return true;
            if (keysChanged[e.index]) return false;
            keysChanged.set(e.index);
            return true;
        }
        return true;
    };
    // The first event that has to wait holds back those behind it, which keeps the order.
    while (!waiting.empty() && due(waiting.front())) {
        take(state, waiting.front());
        waiting.pop_front();
    }

    // Until a first pointer event arrives, the position already in io is left alone; keys and
    // modifiers follow the same rule below.
    if (state.pointerKnown) io.MousePos = ImVec2(state.x, state.y);
    for (std::size_t b = 0; b < kButtons; ++b) io.MouseDown[b] = state.buttons[b];
    if (state.keysKnown) {
        for (std::size_t k = 0; k < kKeys; ++k) io.KeysDown[k] = state.keys[k];
        io.KeyCtrl = state.modifiers.ctrl;
        io.KeyShift = state.modifiers.shift;
        io.KeyAlt = state.modifiers.alt;
        io.KeySuper = state.modifiers.super;
    }
}

}  // namespace Opal
