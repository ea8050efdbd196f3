// The stage placement objects: the guide, the two first-frame placers and the surface watcher.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/stages/set_piece_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;
// Slot 30 holds whichever controller is under test, the placers and the watcher included, so
// state() and frame_calls(kGuide) serve the whole file. Spawned objects are numbered from 100 up
// and stay clear of it.
constexpr std::uint32_t kGuide = 30;

// A test puts a controller in slot 30, sets flags, distances or surface codes in the emulated
// memory, and runs it frame by frame. frame_calls gives the calls of one frame as strings, so an
// empty list proves that the frame spawned and said nothing. The state number is then read back
// from the object itself.
class StagePlacementTest : public test::SetPieceTest {
protected:
    StagePlacementTest() {
        // The eleven words get 10 to 20, so a number in an expected spawn tells which word was
        // read: 10 is the guide's own z, 12 is word 2, and the rotation 13 is word 3. Swapped
        // words would show up at once.
        for (std::uint32_t i = 0; i < 11; i++) recomp::store_f32(rdram, game::kGuideZ + 4 * i, 10.0f + static_cast<float>(i));
        recomp::store_f32(rdram, game::kFirstPlacerGateZ, 40.0f);
        recomp::store_f32(rdram, game::kSecondPlacerFigureZ, 41.0f);
        recomp::store_f32(rdram, game::kSecondPlacerGateZ, 42.0f);
        character_at(5000.0f, 0.0f, 0.0f);
    }
    // Setting the state by hand lets a test start in the middle of a chapter without its spawns.
    // The object stands at (43, 201, 0), and the distances in the tests are measured from there.
    game::GameObject guide(std::int32_t state) {
        const auto o = controller(kGuide, game::address_of::func_800662B0, 43.0f, 201.0f, 0.0f);
        o.set_state(state);
        game::GuidePlacer(rdram, o.address()).set_proximity(0);
        return o;
    }
    std::int32_t state() const { return object(kGuide).state(); }
    // With y and z equal to the guide's, 63 is 20 away from its x of 43 and 500 is 457 away.
    void near(bool is_near) const { character_at(is_near ? 63.0f : 500.0f, 201.0f, 0.0f); }
};

TEST_F(StagePlacementTest, TheGuideChoosesItsChapterByTheFlags) {
    struct Case {
        std::set<std::uint32_t> flags;
        std::int32_t chapter;
        Calls spawns;  // of the chapter's first state
    };
    // Flag 41 outranks 68, since both together give 150 and not 100. Flag 23 beside 41 gives 200,
    // the one chapter here that spawns two objects.
    const Case cases[] = {
        {{}, 50, {"spawn 8 98 (3689,501,12) rot (0,13,0)"}},
        {{68}, 100, {"spawn 2 96 (770,106,14) rot (0,15,0)"}},
        {{41, 68}, 150, {"spawn 2 96 (3725,526,16) rot (0,17,0)"}},
        {{23, 41}, 200, {"spawn 8 129 (3372,501,18) rot (0,3,0)", "spawn 2 96 (3725,526,19) rot (0,20,0)"}},
    };
    for (const Case& c : cases) {
        test::g_set_flags = c.flags;
        // Rewinding the fake's slot counter puts the first spawn of each case in slot 100 again,
        // where the placement word is read.
        fakes.next_slot = 100;
        const auto o = guide(0);
        // The x is spoiled on purpose: finding 43 again proves that the first frame writes the
        // position itself.
        o.set_pos(0, 0.0f);
        EXPECT_EQ(frame_calls(kGuide), Calls{"spawn 8 129 (3511,531,11) rot (0,356,0)"});
        EXPECT_EQ(std::make_tuple(o.pos(0), o.pos(1), o.pos(2), object(100).placement_word()), std::make_tuple(43.0f, 201.0f, 10.0f, std::int16_t{68}));
        EXPECT_EQ(state(), c.chapter);
        // The chapter is chosen on one frame and its spawns come on the next, which also steps to
        // chapter + 1. That state waits for the character, still 5000 away, so the third frame is
        // silent.
        EXPECT_EQ(frame_calls(kGuide), c.spawns);
        EXPECT_EQ(state(), c.chapter + 1);
        EXPECT_TRUE(frame_calls(kGuide).empty());
    }
    // Slots 101 and 102 still hold what the last case spawned. These two checks depend on the case
    // order, so a new case belongs before the last one.
    EXPECT_EQ(object(101).placement_word(), 23);  // the last chapter's carrier
    EXPECT_EQ(object(102).vars(0), 3u);
}

TEST_F(StagePlacementTest, TheGuideTalksOnTheFirstFrameOfEachApproach) {
    guide(51);
    near(true);
    run(kGuide);  // the proximity counts after the state step: the message waits a frame
    EXPECT_EQ(state(), 51);
    const game::MessageWindow window(rdram, game::kMessageWindow);
    // 32 is a value the guide has to overwrite; 75 shows that it places the window when the talk
    // starts.
    window.set_x(32);
    run(kGuide);
    EXPECT_EQ(std::make_tuple(state(), window.x(), window.y()), std::make_tuple(52, 75, 183));
    object(0).set_flags(0x4000);
    EXPECT_EQ(frame_calls(kGuide), Calls{"message 4 0 1"});
    // With page 0 as the answer, the message is still called on this frame, and the same frame
    // returns to 51 and clears the 0x4000 set on object 0.
    fakes.page_after = 0;
    EXPECT_EQ(frame_calls(kGuide), Calls{"message 4 0 1"});
    EXPECT_EQ(std::make_pair(state(), object(0).flags()), std::make_pair(51, 0u));
    EXPECT_TRUE(frame_calls(kGuide).empty());  // staying near does not repeat it
    EXPECT_EQ(state(), 51);
    // One frame away is enough to end the approach. Of the two near frames after it, the first
    // counts the proximity and the second starts the talk.
    near(false);
    run(kGuide);
    near(true);
    run(kGuide);
    run(kGuide);
    EXPECT_EQ(state(), 52);  // stepping out and back does

    // Flag 68 set on the frame of an approach: message 0 once more, then the next chapter.
    object(kGuide).set_state(51);
    // A proximity of 1 stands for one near frame already counted, so a single run reaches 52.
    game::GuidePlacer(rdram, object(kGuide).address()).set_proximity(1);
    test::g_set_flags = {68};
    run(kGuide);
    EXPECT_EQ(state(), 52);
    EXPECT_EQ(frame_calls(kGuide), Calls{"message 4 0 1"});
    run(kGuide);
    EXPECT_EQ(state(), 100);
}

TEST_F(StagePlacementTest, TheGuideOpensItsElementOnceAKindFourObjectIsBroughtNear) {
    guide(101);
    // The character is still 5000 away. State 102 is reached all the same, because the state step
    // uses the count stored before this frame.
    game::GuidePlacer(rdram, object(kGuide).address()).set_proximity(1);
    run(kGuide);
    EXPECT_EQ(state(), 102);
    fakes.page_after = 0;
    EXPECT_EQ(frame_calls(kGuide), Calls{"message 4 2 1"});
    EXPECT_EQ(state(), 103);
    set_kind(4, 60, 70);
    // Bit 0 is the one that opening the element clears, so it has to be set first.
    element(46).set_flags(0x0001);
    place(61, 300, 43.0f, 201.0f, 100.0f);
    run(kGuide);
    EXPECT_EQ(std::make_pair(state(), element(46).flags()), std::make_pair(103, std::uint16_t{1}));  // 100 away: not yet
    // The bound is strict: 100 away leaves the element alone, 99 clears the bit and moves on to
    // 104.
    object(61).set_pos(2, 99.0f);
    run(kGuide);
    EXPECT_EQ(std::make_pair(state(), element(46).flags()), std::make_pair(104, std::uint16_t{0}));
}

TEST_F(StagePlacementTest, TheFirstFramePlacersSpawnByTheirFlagsOnce) {
    struct Case {
        std::uint32_t callback;
        std::set<std::uint32_t> flags;
        std::uint16_t fifth_stage;
        Calls spawns;
    };
    // Flags 42 and 44 suppress the spawn of the same type number. The second placer's other spawn
    // depends on bit 0 of the stage word: 1 drops it, while 0xFFFE, with that bit clear, keeps it.
    const Case cases[] = {
        {game::address_of::func_800668A0, {}, 0, {"spawn 1 42 (1573,430,-476) rot (0,90,0)", "spawn 8 98 (273,51,40) rot (0,225,0)"}},
        {game::address_of::func_800668A0, {42}, 0, {"spawn 8 98 (273,51,40) rot (0,225,0)"}},
        {game::address_of::func_800676B0, {}, 0, {"spawn 1 44 (480,630,41) rot (0,90,0)", "spawn 8 105 (-123,-14,42) rot (0,180,0)"}},
        {game::address_of::func_800676B0, {44}, 1, {}},
        {game::address_of::func_800676B0, {}, 0xFFFE, {"spawn 1 44 (480,630,41) rot (0,90,0)", "spawn 8 105 (-123,-14,42) rot (0,180,0)"}},
    };
    for (const Case& c : cases) {
        test::g_set_flags = c.flags;
        // Written for the first placer's cases too, so that no case inherits the word of the one
        // before.
        game::PlayState(rdram, game::kPlayState).set_saved_values(5, c.fifth_stage);
        controller(kGuide, c.callback).set_state(0);
        EXPECT_EQ(frame_calls(kGuide), c.spawns);
        EXPECT_EQ(state(), 1);
        EXPECT_TRUE(frame_calls(kGuide).empty());
    }
}

TEST_F(StagePlacementTest, TheSurfaceWatcherSpawnsItsListOnAStepFromSevenOntoEight) {
    controller(kGuide, game::address_of::func_800677C0);
    const game::SurfaceWatcher w(rdram, object(kGuide).address());
    const Calls list{"list 0x800B56A0"};
    surface(7);
    // The first frame takes 7 as both previous and current code, so starting on a surface does not
    // count as a step.
    EXPECT_TRUE(frame_calls(kGuide).empty());
    EXPECT_EQ(std::make_tuple(state(), w.previous(), w.current(), w.cooldown()), std::make_tuple(1, 7, 7, 0));
    surface(8);
    EXPECT_EQ(frame_calls(kGuide), list);
    EXPECT_EQ(w.cooldown(), 299);
    // The loop ends on 8 after fifty steps from 7 onto 8, all refused, and the cooldown has gone
    // from 299 to 199.
    for (int i = 0; i < 100; i++) {
        surface(i % 2 == 0 ? 7 : 8);
        EXPECT_TRUE(frame_calls(kGuide).empty());  // within 300 frames of the last spawn
    }
    surface(7);
    // 200 frames are one more than the 199 left, so this also shows that the cooldown stops at 0.
    frames(kGuide, 200);
    EXPECT_EQ(w.cooldown(), 0);
    surface(8);
    EXPECT_EQ(frame_calls(kGuide), list);
    surface(6);
    // 300 frames use up the new cooldown, which leaves the code 6 as the reason why the step onto
    // 8 spawns nothing.
    frames(kGuide, 300);
    surface(8);
    EXPECT_TRUE(frame_calls(kGuide).empty());  // onto 8 from another code
    EXPECT_EQ(std::make_pair(w.previous(), w.current()), std::make_pair(8, 8));
}

}  // namespace
