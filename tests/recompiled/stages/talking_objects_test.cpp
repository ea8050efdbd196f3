// The part-one controller and its talking object, and the conversation character with its
// selector of what is said.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/stages/stage_controller_fixture.hpp"
#include "recompiled/world_records.hpp"

namespace {
namespace talking_objects_test {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kController = 30, kTalker = 31;

// It adds nothing to its base and just gives these tests a suite name of their own. The tests put
// an object in slot 30 or 31 with actor(), move the character by hand and call run() once for a
// frame. calls() hands over what was recorded since the last time it was asked, so a bare calls()
// throws away what the next check should not see.
class TalkingObjectsTest : public test::StageControllerTest {};

TEST_F(TalkingObjectsTest, PartOneControllerSetsUpGatesTheElementsAndStartsTheVisitOnApproach) {
    actor(kController, game::address_of::func_8006CACC);
    // 5000 keeps the approach from starting, so the set-up can be checked alone.
    character().set_pos(0, 5000.0f);
    test::g_set_flags = {57};
    run(kController);
    const Calls set_up = calls();
    // An ASSERT and not an EXPECT: the lines below index the list, and a shorter one has to end
    // the test here.
    ASSERT_GE(set_up.size(), 3u);
    EXPECT_EQ(set_up[0].substr(0, 30), "spawn-bare 8 461 (903,351,0)");
    // The first spawned object gets the callback that the next test runs directly in slot 31.
    EXPECT_EQ(object(100).callback(), game::address_of::func_8006C8C0);
    EXPECT_EQ(object(101).vars(0), 5u);  // flag 57 set
    EXPECT_EQ(recomp::load_u16(rdram, game::kFlagMirrorBits), 0x2);
    EXPECT_EQ(set_up.back(), "rom 0x37F1A0 0x8020C820 0x12860");
    EXPECT_EQ(recomp::load_u32(rdram, game::kRomLoadSize), 0x12860u);
    const game::PartOneController w(rdram, object(kController).address());
    // Approach 0 and slot -1 mean that nothing has begun and nothing was spawned for the visit
    // yet.
    EXPECT_EQ(std::make_tuple(w.approach(), w.spawned_slot()), std::make_tuple(0, -1));

    // The gate: part 1 active, a type-126 object of group 1 left, then none.
    const auto element = [&](std::uint32_t n) { return game::AreaState::element(rdram, game::kAreaStates, n); };
    // Element 44 starts with a second bit set to show that the gate clears bit 0 alone: 0x3
    // becomes 0x2 and 0x1 becomes 0x0.
    element(44).set_flags(0x3);
    element(45).set_flags(0x1);
    recomp::store_u16(rdram, game::kActivePartNumber, 1);
    const auto blocker = place(50, 126, 0.0f, 0.0f, 0.0f);
    blocker.set_group(1);
    run(kController);
    EXPECT_EQ(element(44).flags(), 0x3);
    // Taking the blocker out of use is enough to open the gate. The controller looks at the pool
    // on the frame itself, so no event has to tell it.
    blocker.set_in_use(0);
    run(kController);
    EXPECT_EQ(std::make_tuple(element(44).flags(), element(45).flags()), std::make_tuple(0x2, 0x0));
    calls();

    // The approach: music on the first frame within 500, the kind-2 object retried until it spawns.
    character().set_pos(0, 0.0f);
    run(kController);
    EXPECT_EQ(calls(), Calls{"music 15 0"});
    // The one queued answer makes the first spawn fail, and the approach stays at 2. The queue is
    // then empty, and the retry gets the next free number, 102, since the set-up took 100 and 101.
    fakes.spawn_slots = {-1};
    run(kController);
    EXPECT_EQ(w.approach(), 2);
    run(kController);
    EXPECT_EQ(std::make_tuple(w.approach(), w.spawned_slot()), std::make_tuple(3, 102));
}

// The states come in pairs: 100 and 110 are showing and having shown message 9, 101 and 111 the
// same for message 10. State 1 waits for the character and chooses between them by flag 72.
TEST_F(TalkingObjectsTest, TheTalkingObjectShowsMessageNineAgainAndMessageTenOnce) {
    const auto t = actor(kTalker, game::address_of::func_8006C8C0);
    character().set_pos(0, 200.0f);
    // The first run is the set-up and the second a waiting frame, both with the character 200
    // away. At 100 the panel opens, but the message itself waits for less than 30.
    run(kTalker);
    run(kTalker);
    EXPECT_EQ(t.state(), 1);  // too far
    character().set_pos(0, 100.0f);
    run(kTalker);
    EXPECT_EQ(t.state(), 100);
    EXPECT_EQ(calls(), Calls{"panel 30 174"});
    character().set_pos(0, 30.0f);  // exactly 30: not yet
    run(kTalker);
    EXPECT_TRUE(calls().empty());
    character().set_pos(0, 29.0f);
    character().set_flags(0x4000);
    // Page 3 keeps the message up for one more frame and page 0 ends it, which is why the call is
    // recorded twice before the panel closes.
    fakes.pages = {3, 0};
    run(kTalker);
    run(kTalker);
    EXPECT_EQ(calls(), (Calls{"message 14 9 0", "message 14 9 0", "panel closed"}));
    EXPECT_EQ(std::make_tuple(t.state(), character().flags()), std::make_tuple(110, 0u));
    // Going 601 away takes 110 back to 1, so message 9 can be shown again on the next approach.
    character().set_pos(0, 601.0f);
    run(kTalker);
    EXPECT_EQ(t.state(), 1);
    test::g_set_flags = {72};
    character().set_pos(0, 0.0f);
    run(kTalker);
    EXPECT_EQ(t.state(), 101);
    EXPECT_EQ(calls(), (Calls{"panel 30 174", "music 55 1"}));
    character().set_pos(0, 5000.0f);  // message 10 needs no distance
    run(kTalker);
    EXPECT_EQ(t.state(), 111);
}

// The selector: each row sets the words, calls for one character and checks the number and marks.
TEST_F(TalkingObjectsTest, TheSelectorPicksWhatIsSaidAndMarksIt) {
    // own, other, said and mask are the input; result is the number returned, and said_after and
    // mask_after are what the selector leaves in stage word 16 and in the progress mask.
    struct Case {
        std::uint32_t who;
        std::uint16_t own, other;  // stage words (bit 0x4000 = cleared); other goes to the next character's stage
        std::uint16_t said;
        std::uint64_t mask;
        std::uint32_t result;
        std::uint16_t said_after;
        std::uint64_t mask_after;
    };
    // Bits 33 to 35 belong to character 0 and bits 37 to 39, used in the next test, to character
    // 1. With the three of them set, the rows below expect the selector to set bit 32 as well.
    const std::uint64_t abc0 = (1ull << 33) | (1ull << 34) | (1ull << 35);
    // Before the own stage is cleared the mark is 0x20 shifted by who: 0x20, 0x40, 0x80. A cleared
    // other stage then gives that character's number plus one: who 2 looks at character 0 and gets
    // 1. After clearing, the mark is 0x100, and a full set of three bits adds 0x800, giving 0x900.
    // Bits already in the word survive, as 0x3000 becoming 0x3900 shows. A who of 5 comes back
    // unchanged and marks nothing.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0x20, 0},
        {0, 0, 0x4000, 0, 0, 2, 0x20, 0},
        {2, 0, 0x4000, 0, 0, 1, 0x80, 0},
        {0, 0, 0, 0x20, 0, 1, 0x20, 0},
        {2, 0, 0, 0x80, 0, 2, 0x80, 0},
        {1, 0, 0x4000, 0x40, 0, 3, 0x40, 0},
        {0, 0x4000, 0, 0, 0, 11, 0x100, 0},
        {0, 0x4000, 0x4000, 0, 0, 13, 0x100, 0},
        {0, 0x4000, 0, 0, abc0, 10, 0x900, abc0 | 1ull << 32},
        {0, 0x4000, 0, 0x3000, abc0, 17, 0x3900, abc0 | 1ull << 32},
        {0, 0x4000, 0x4000, 0, abc0, 12, 0x900, abc0 | 1ull << 32},
        {0, 0x4000, 0, 0x100, 0, 15, 0x100, 0},
        {0, 0x4000, 0, 0x100, abc0, 14, 0x900, abc0 | 1ull << 32},
        {0, 0x4000, 0, 0x3100, abc0, 19, 0x3900, abc0 | 1ull << 32},
        {0, 0x4000, 0, 0x900, abc0, 16, 0x900, abc0},
        {5, 0, 0, 0, 0, 5, 0, 0},
    };
    // The stage words of characters 0, 1 and 2. The next character wraps round, so the other stage
    // of who 2 is word 4.
    const std::uint32_t stages[3] = {4, 8, 12};
    const game::PlayState play(rdram, game::kPlayState);
    for (const Case& c : cases) {
        for (const std::uint32_t s : stages) play.set_saved_values(s, 0);
        // Who 5 has no stage word, and indexing with it would run past the array.
        if (c.who < 3) {
            play.set_saved_values(stages[c.who], c.own);
            play.set_saved_values(stages[(c.who + 1) % 3], c.other);
        }
        play.set_saved_values(16, c.said);
        play.set_progress(c.mask);
        // The selector is called directly with who as its argument; it needs no object and no
        // frame.
        const auto r = recomp::call<std::uint32_t>(rdram, &ctx, func_8007EA04, c.who);
        EXPECT_EQ(std::make_tuple(r, play.saved_values(16), play.progress()),
                  std::make_tuple(c.result, c.said_after, c.mask_after))
            << "who " << c.who << " own " << c.own << " said " << c.said;
    }
}

TEST_F(TalkingObjectsTest, TheConversationStartsInFrontAndFacingRunsTheInterludeOnceAndRestoresTheView) {
    const auto o = actor(kTalker, game::address_of::func_8007F250);
    o.set_pos(2, 0.0f);
    game::ConversationCharacter(rdram, o.address()).set_who(1);
    camera().set_mode(3);
    // Mode 3 and divisor 8 are the view to be restored: the talk replaces them with 12 and 50, and
    // the last line wants them back.
    camera().set_eye_divisors(0, 8.0f);
    character().set_pos(2, 20.0f);  // at the point in front: distance 0
    character().set_rotation(1, 160.0f);
    run(kTalker);
    run(kTalker);
    EXPECT_EQ(o.state(), 10);  // facing exactly 160: no conversation
    EXPECT_EQ(o.pos(2), 0.0f);
    EXPECT_EQ(calls().back(), "keep out 31");
    character().set_rotation(1, 180.0f);
    // Stage word 8 cleared and bits 37 to 39 set are character 1's form of the table rows that
    // return 10, the number expected from the conversation below.
    game::PlayState(rdram, game::kPlayState).set_saved_values(8, 0x4000);  // character 1's stage cleared
    game::PlayState(rdram, game::kPlayState).set_progress((1ull << 37) | (1ull << 38) | (1ull << 39));
    run(kTalker);
    EXPECT_EQ(o.state(), 11);
    EXPECT_EQ(std::make_tuple(camera().mode(), camera().previous_mode(), camera().eye_divisors(0)),
              std::make_tuple(12, 3, 50.0f));
    EXPECT_EQ(camera().requested_target(2), 20.0f);
    const game::Conversation talk(rdram, game::kConversation);
    EXPECT_EQ(talk.number(), 10);
    EXPECT_EQ(object(20).flags() & 0x4008u, 0u);  // slot 20 not in use: untouched
    calls();
    // Page 18 is the one that leads into the interlude: state 60 on this frame, 61 on the next.
    fakes.pages = {18};
    run(kTalker);
    EXPECT_EQ(o.state(), 60);
    run(kTalker);
    EXPECT_EQ(o.state(), 61);
    int frames = 0;
    // The answer is queued again before each run so that the message has a page to give. The limit
    // of 300 stops the loop if the state never leaves 61, and the exact count of 201 would then
    // fail.
    while (o.state() == 61 && frames < 300) {
        fakes.pages = {18};
        run(kTalker);
        frames++;
    }
    EXPECT_EQ(frames, 201);
    // Page 18 comes up a second time and the state holds at 11; page 0 then ends the talk with
    // state 50. One frame later the object has its next callback and the camera its old view.
    fakes.pages = {18, 0};
    run(kTalker);
    EXPECT_EQ(o.state(), 11);  // the interlude does not start twice
    run(kTalker);
    EXPECT_EQ(o.state(), 50);
    run(kTalker);
    EXPECT_EQ(o.callback(), game::address_of::func_80039E90);
    EXPECT_EQ(std::make_tuple(camera().mode(), camera().eye_divisors(0)), std::make_tuple(3, 8.0f));
}

}  // namespace talking_objects_test
}  // namespace
