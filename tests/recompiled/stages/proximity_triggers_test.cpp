// The proximity message triggers of the lit and the guard chamber.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/stages/set_piece_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kTrigger = 30;

// Both triggers run in one slot and share a course: state 1 waits for the character, 100 or 101
// shows the message with the game suspended, and 110 or 111 follows once the panel is closed.
class ProximityTriggersTest : public test::SetPieceTest {
protected:
    game::MessageWindow window() const { return game::MessageWindow(rdram, game::kMessageWindow); }
    std::int32_t state() const { return object(kTrigger).state(); }
};

TEST_F(ProximityTriggersTest, TheFlagClearMessageOpensNearbyAndReArmsBeyondItsDistance) {
    struct Member {
        std::uint32_t callback;
        float start, rearm;
        std::string message;
    };
    // The two triggers differ in their distances and their message, not in the steps, so one body
    // checks both.
    for (const Member& m : {Member{game::address_of::func_800669B0, 30.0f, 600.0f, "message 6 8 0"},
                            Member{game::address_of::func_80068680, 120.0f, 1600.0f, "message 10 7 0"}}) {
        const auto o = controller(kTrigger, m.callback);
        // The slot is used again for the second trigger, so state and flags must be put back for
        // its first frame to be a set-up.
        o.set_state(0);
        o.set_flags(0);
        character_at(m.start, 0.0f, 0.0f);
        EXPECT_TRUE(frame_calls(kTrigger).empty());
        EXPECT_EQ(std::make_pair(state(), o.flags()), std::make_pair(1, 0x10u));
        EXPECT_TRUE(frame_calls(kTrigger).empty());  // exactly at the start distance: not yet
        character_at(m.start - 1.0f, 0.0f, 0.0f);
        EXPECT_EQ(frame_calls(kTrigger), (Calls{"suspend", "panel 30 174"}));
        // The text window sits 2 units in from the panel's corner at (30, 174).
        EXPECT_EQ(std::make_tuple(state(), window().x(), window().y()), std::make_tuple(100, 32, 176));
        // Close enough for both triggers: the guard one holds its text back until the character is
        // nearer than 60, although its panel opens at 119.
        character_at(10.0f, 0.0f, 0.0f);
        // While the page answer is not 0, the message call is repeated on each frame and the panel
        // stays open.
        fakes.page_after = 1;
        EXPECT_EQ(frame_calls(kTrigger), Calls{m.message});
        // Closing the panel must also clear this flag on object 0, so it is set just before the
        // last page.
        object(0).set_flags(0x4000);
        fakes.page_after = 0;
        EXPECT_EQ(frame_calls(kTrigger), (Calls{m.message, "close panel", "resume"}));
        EXPECT_EQ(std::make_pair(state(), object(0).flags()), std::make_pair(110, 0u));
        // Exactly at the distance the trigger stays in 110; one unit more brings it back to 1.
        character_at(m.rearm, 0.0f, 0.0f);
        run(kTrigger);
        EXPECT_EQ(state(), 110);
        character_at(m.rearm + 1.0f, 0.0f, 0.0f);
        run(kTrigger);
        EXPECT_EQ(state(), 1);  // the same message again on the next approach
    }
}

TEST_F(ProximityTriggersTest, WithTheFlagSetTheSecondMessageRunsToItsEndOnce) {
    // With flag 70 set the trigger takes its other branch: message 9 in place of 8, a change of
    // music, and states 101 and 111 in place of 100 and 110.
    test::g_set_flags = {70};
    const auto o = controller(kTrigger, game::address_of::func_800669B0);
    o.set_state(1);
    // The low bit of both elements must be cleared and the rest kept. 0x0101 becoming 0x0100 shows
    // that the word is not simply zeroed.
    element(34).set_flags(0x0101);
    element(38).set_flags(0x0001);
    character_at(5.0f, 0.0f, 0.0f);
    EXPECT_EQ(frame_calls(kTrigger), (Calls{"suspend", "panel 30 174", "music 55 1"}));
    EXPECT_EQ(std::make_tuple(state(), element(34).flags(), element(38).flags()), std::make_tuple(101, 0x0100, 0x0000));
    character_at(5000.0f, 0.0f, 0.0f);  // whatever the distance
    EXPECT_EQ(frame_calls(kTrigger), Calls{"message 6 9 0"});
    fakes.page_after = 0;
    EXPECT_EQ(frame_calls(kTrigger), (Calls{"message 6 9 0", "close panel", "resume"}));
    // Back inside the start distance, but state 111 does not lead back to 1, so nothing opens.
    character_at(5.0f, 0.0f, 0.0f);
    EXPECT_TRUE(frame_calls(kTrigger).empty());
    EXPECT_EQ(state(), 111);
}

TEST_F(ProximityTriggersTest, TheGuardTriggerWaitsWithThePanelOpenWhileTheCharacterStaysBeyondSixty) {
    const auto o = controller(kTrigger, game::address_of::func_80068680);
    // Starts with the panel already open, the state in which the distance is tested a second time.
    o.set_state(100);
    character_at(60.0f, 0.0f, 0.0f);
    EXPECT_TRUE(frame_calls(kTrigger).empty());
    EXPECT_EQ(state(), 100);
    character_at(59.0f, 0.0f, 0.0f);
    EXPECT_EQ(frame_calls(kTrigger), Calls{"message 10 7 0"});
}

}  // namespace
