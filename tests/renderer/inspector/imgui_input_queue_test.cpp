// The host's input queue: what each interface frame sees of the events that came before it.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <ostream>
#include <string>
#include <vector>

#include "opal/inspector/imgui_input_queue.hpp"

namespace {

using Opal::ImGuiInputQueue;

// What ImGui sees in one frame: the pointer, the left button and key 41 (SDL's Escape).
struct Seen {
    float x, y;
    bool left, key;
    bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "(" << s.x << ", " << s.y << (s.left ? ", left down" : "") << (s.key ? ", key down" : "") << ")";
}
constexpr std::size_t kKey = 41;

std::vector<Seen> frames(ImGuiInputQueue& queue, int count) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    std::vector<Seen> seen;
    for (int i = 0; i < count; ++i) {
        queue.apply(io);
        seen.push_back({io.MousePos.x, io.MousePos.y, io.MouseDown[0], io.KeysDown[kKey]});
    }
    ImGui::DestroyContext(context);
    return seen;
}

TEST(ImGuiInputQueue, AMoveComesAFrameBeforeTheClickAndEveryPressLastsAFrame) {
    ImGuiInputQueue queue;
    queue.pointerMoved(10, 10);
    queue.pointerMoved(30, 40);  // moves in a row make one
    queue.buttonChanged(0, true);
    queue.buttonChanged(0, false);
    queue.keyChanged(kKey, true, {});
    queue.keyChanged(kKey, false, {});
    queue.pointerMoved(50, 60);
    EXPECT_EQ(frames(queue, 5), (std::vector<Seen>{{30, 40, false, false},
                                                     {30, 40, true, false},
                                                     {30, 40, false, true},  // the key waited behind the release
                                                     {50, 60, false, false},
                                                     {50, 60, false, false}}));
    queue.buttonChanged(0, true);  // a press where the pointer rests comes at once
    queue.pointerLeft();
    EXPECT_EQ(frames(queue, 2), (std::vector<Seen>{{50, 60, true, false}, {-FLT_MAX, -FLT_MAX, true, false}}));
}

TEST(ImGuiInputQueue, TheBackEndsPointerStaysUntilThePointerMovesAndTheKeysUntilAKeyChanges) {
    ImGuiInputQueue queue;
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(7, 8);
    io.KeysDown[kKey] = true;
    io.KeyShift = true;
    queue.apply(io);
    EXPECT_EQ(io.MousePos.x, 7);
    EXPECT_TRUE(io.KeysDown[kKey]);
    EXPECT_TRUE(io.KeyShift);
    queue.keyChanged(200, true, {true, false, false, false});
    queue.apply(io);
    EXPECT_FALSE(io.KeysDown[kKey]);
    EXPECT_TRUE(io.KeysDown[200]);
    EXPECT_TRUE(io.KeyCtrl);
    EXPECT_FALSE(io.KeyShift);
    ImGui::DestroyContext(context);
}

// Frames that do not come (a renderer busy for seconds): the oldest events are applied at once,
// the last ones still a frame each, and the button ends as it was last set.
TEST(ImGuiInputQueue, ABacklogBeyondItsLimitAppliesItsOldestEventsAtOnce) {
    ImGuiInputQueue queue;
    for (int i = 0; i < 1000; ++i) {
        queue.buttonChanged(0, true);
        queue.buttonChanged(0, false);
    }
    const std::vector<Seen> seen = frames(queue, ImGuiInputQueue::kMaxWaiting + 2);
    int presses = 0;
    bool before = false;
    for (const Seen& s : seen) {
        presses += s.left && !before ? 1 : 0;
        before = s.left;
    }
    EXPECT_EQ(presses, static_cast<int>(ImGuiInputQueue::kMaxWaiting / 2));
    EXPECT_FALSE(seen.back().left);
}

}  // namespace
