// The shared movers, the fragment spray, the fragments and the half-clear alpha.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/behaviour_creature_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;
using test::g_creature_stage;

// Runs the shared routines against emulated memory and checks what they leave there. The movers
// and the spray are called directly with an object's address, while a fragment is stepped a frame
// at a time through its slot's callback. The stage answers with the place given to reach(), and
// random draws and spawn slots come from queues in fakes, so the results are exact. Reading
// calls() or stage_tests() also empties that log, so a check sees just what came after the
// previous read.
class SharedMoversTest : public test::BehaviourCreatureTest {
protected:
    SharedMoversTest() { recomp::store_f64(rdram, game::kFragmentSpeedUnit, 0.5); }
};

TEST_F(SharedMoversTest, MoversTakeTheReachedPositionAndKeepTheVelocity) {
    struct Case {
        RecompiledFunction* mover;
        const char* test;
    };
    // The first two movers ask for the same sphere test and the third for a plain move, yet all
    // three must store the result alike.
    const Case cases[] = {{func_800545DC, "sphere 13 (1,2,3)+(4,5,6)"},
                          {func_80056894, "sphere 13 (1,2,3)+(4,5,6)"},
                          {func_80059760, "move (1,2,3)+(4,5,6)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.test);
        const auto o = place(30, 200, 1.0f, 2.0f, 3.0f);
        o.set_velocity(0, 4.0f);
        o.set_velocity(1, 5.0f);
        o.set_velocity(2, 6.0f);
        // The reached place differs from position plus velocity, which would be (5,7,9), so a
        // mover that did its own addition would fail here.
        reach(-7.0f, 8.0f, 9.5f);
        recomp::call<void>(rdram, &ctx, c.mover, o.address());
        EXPECT_EQ(stage_tests(), (Calls{c.test}));
        EXPECT_EQ(o.pos(0), -7.0f);
        EXPECT_EQ(o.pos(1), 8.0f);
        EXPECT_EQ(o.pos(2), 9.5f);
        EXPECT_EQ(o.velocity(0), 4.0f);  // a wall does not stop the push of the next frame
        EXPECT_EQ(o.velocity(2), 6.0f);
    }
}

TEST_F(SharedMoversTest, SprayThrowsTwelveFragmentsTheSecondSixWithTheSourcesMotion) {
    const auto source = place(30, 200, 10.0f, 20.0f, 30.0f);
    game::Fragment(rdram, source.address()).set_spray_size(2.0f);
    source.set_velocity(0, 100.0f);
    source.set_velocity(2, -100.0f);
    for (int i = 0; i < 12; i++) {
        // The draws go to x, y and z in turn: 70 - 50 gives 20 and 0 - 50 gives -50, while the 59
        // is used without an offset.
        fakes.randoms.insert(fakes.randoms.end(), {170u, 59u, 0u});  // 70, 59, 0
    }
    recomp::call<void>(rdram, &ctx, func_800597E0, source.address());
    const Calls spawns = calls();
    ASSERT_EQ(spawns.size(), 12u);
    EXPECT_EQ(spawns[0], "spawn 6 410 (10,20,30)");
    for (std::uint32_t i = 0; i < 12; i++) {
        SCOPED_TRACE(i);
        const auto f = object(100 + i);
        // The source moves by +100 in x and -100 in z, hence the opposite signs with which this
        // share enters the two checks below.
        const float share = i >= 6 ? 100.0f : 0.0f;
        EXPECT_EQ(f.colour(3), 170);
        EXPECT_EQ(f.callback(), game::address_of::func_80059A60);
        EXPECT_EQ(f.state(), 0);
        EXPECT_EQ(f.velocity(0), 20.0f * 0.5f + share);
        EXPECT_EQ(f.velocity(1), 2.0f * 2.5f * (59.0f * 0.5f));
        EXPECT_EQ(f.velocity(2), -50.0f * 0.5f - share);
        EXPECT_EQ(f.scale(0), 5.0f);
        EXPECT_EQ(f.scale(2), 5.0f);
    }
}

TEST_F(SharedMoversTest, SprayDropsOnlyTheFragmentsWhoseSpawnFailed) {
    const auto source = place(30, 200, 0.0f, 0.0f, 0.0f);
    // Three failures leave nine fragments in slots 100 to 108, so slot 109 must stay untouched.
    fakes.spawn_slots = {-1, -1, -1};  // then 100 onward
    recomp::call<void>(rdram, &ctx, func_800597E0, source.address());
    EXPECT_EQ(calls().size(), 12u);
    for (std::uint32_t slot = 100; slot < 109; slot++) {
        EXPECT_EQ(object(slot).callback(), game::address_of::func_80059A60) << slot;
        EXPECT_EQ(object(slot).scale(0), 0.0f);  // a size of 0: no rise, no scale
        EXPECT_EQ(object(slot).velocity(1), 0.0f);
    }
    EXPECT_EQ(object(109).callback(), 0u);
}

TEST_F(SharedMoversTest, FragmentFallsThirtyFramesAndIsFreedInItsThirtyFirst) {
    const auto f = creature(120, game::address_of::func_80059A60, 0.0f, 100.0f, 0.0f);
    f.set_velocity(0, 1.0f);
    run(120);
    EXPECT_EQ(f.pos(0), 0.0f);  // the set-up frame does not move
    EXPECT_EQ(f.state(), 1);
    // Starts at 1 because the set-up frame has already run; the limit of 100 ends the loop if the
    // fragment is never freed.
    int frames = 1;
    while (calls().empty() && frames < 100) {
        run(120);
        frames++;
    }
    EXPECT_EQ(frames, 31);
    EXPECT_EQ(f.pos(0), 30.0f);  // the freeing frame moves too
    EXPECT_FLOAT_EQ(f.velocity(1), -30 * 0.25f);
    EXPECT_TRUE(stage_tests().empty());  // no collision: it falls through the stage
}

TEST_F(SharedMoversTest, FragmentInAnUnknownStateStandsStill) {
    const auto f = creature(120, game::address_of::func_80059A60, 0.0f, 100.0f, 0.0f);
    f.set_state(7);
    f.set_velocity(1, -3.0f);
    // Fifty frames outlast the 31 of a normal fragment, so a life counter still running would show
    // up as a free.
    frames(120, 50);
    EXPECT_EQ(f.pos(1), 100.0f);
    EXPECT_TRUE(calls().empty());
}

TEST_F(SharedMoversTest, HalfClearTakesTheLowHalfwordOfItsSlot) {
    recomp::call<void>(rdram, &ctx, func_80059F18, 0x10005);
    EXPECT_EQ(object(5).colour(3), 170);
}

}  // namespace
