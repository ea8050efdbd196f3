/*
 * Runs the stage's smaller objects, the ending orb, the exit beam and its placer, the block loader
 * and the sound-and-fall controller, one at a time through their callbacks. The object under test
 * sits in one fixed slot with its callback and state set by hand, and a step runs that slot for a
 * frame. The checks then read its memory, the screen fade, the stage-leaving request and the
 * recorded calls. Reading the record empties it, so tests read it just before a step to see that
 * step's calls alone.
 */
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/final_boss/final_boss_fixture.hpp"

namespace {

using game::GameObject;
using game::ScreenFade;

class FinalStageObjects : public test::FinalBossTest {
protected:
    // The slot number appears in the records: "free 30" means that the object released itself.
    static constexpr std::uint32_t kSelf = 30;

    // Clears the whole slot before placing the object, because tests with several cases reuse it
    // and an object's private words would otherwise carry over. Placing, callback and state have
    // to follow the clearing.
    GameObject object_with(std::uint32_t callback, std::int32_t state = 0) const {
        for (std::uint32_t offset = 0; offset < GameObject::kSize; offset += 4) {
            recomp::store_u32(rdram, game::kGameObjects + kSelf * GameObject::kSize + offset, 0);
        }
        const GameObject o = place(kSelf, 417, 0.0f, 0.0f, 0.0f);
        o.set_callback(callback);
        o.set_state(state);
        return o;
    }
    void step() { run(kSelf); }
    // Hides the base's method of the same name and watches the object's own slot; the qualified
    // call is needed to reach the base's version from here.
    Change until_change(std::uint32_t limit = 1000) { return FinalBossTest::until_change(limit, kSelf); }
    void set_flags(std::set<std::uint32_t> flags) const { test::g_final_boss_flags = std::move(flags); }
};

// ---- the ending orb ------------------------------------------------------------------------------

TEST_F(FinalStageObjects, TheOrbWaitsSwellsPulsesUntilItsSignalAndShrinksAway) {
    // Walks through all the orb's states: 1 waits 100 frames, 2 swells for 60, 3 rests for 60, 4
    // pulses until the signal and 5 shrinks for 30 and frees the slot.
    const GameObject o = object_with(game::address_of::func_80064998);
    const game::EndingOrb w(rdram, o.address());
    o.set_scale(0, 0.01f);
    step();
    EXPECT_EQ(o.state(), 1);
    EXPECT_EQ(w.scale(), 0.01f);
    EXPECT_EQ(until_change().frames, 100u);
    EXPECT_TRUE(has(calls(), "sound 8 3"));
    EXPECT_EQ(o.scale(0), 0.01f);  // the boss's scale until the swelling begins
    // The step is added before it decays: 0.01 + 0.5, then + 0.25 ...
    step();
    EXPECT_FLOAT_EQ(o.scale(0), 0.51f);
    w.set_signal(1);  // early: acted on once the orb pulses
    step();
    EXPECT_FLOAT_EQ(o.scale(0), 0.76f);
    // Two swelling frames were stepped by hand above, so 58 more make up the 60.
    EXPECT_EQ(until_change().frames, 58u);
    EXPECT_EQ(o.state(), 3);
    const float full = w.scale();
    // The growth halves each frame, 0.5 + 0.25 + 0.125 and so on, and adds up to almost 1 on top
    // of the starting 0.01.
    EXPECT_NEAR(full, 1.01f, 1e-5f);
    EXPECT_EQ(until_change().frames, 60u);  // still, whatever the signal says
    EXPECT_EQ(o.state(), 4);
    // The signal given during the swelling is still set, so the first pulsing frame already ends
    // the pulsing.
    step();
    EXPECT_EQ(o.state(), 5);
    calls();
    EXPECT_EQ(until_change().frames, 30u);
    EXPECT_TRUE(has(calls(), "free 30"));
    // Thirty frames but only 29 halvings of the scale in the orb's own words.
    EXPECT_FLOAT_EQ(w.scale(), full / static_cast<float>(1u << 29));
}

TEST_F(FinalStageObjects, TheOrbPulsesEverySecondFrameFromItsPlainScale) {
    const GameObject o = object_with(game::address_of::func_80064998, 4);
    const game::EndingOrb w(rdram, o.address());
    // The pulse is added to this stored scale and never kept in it; otherwise the sizes would
    // climb instead of switching between 2.0 and 2.25.
    w.set_scale(2.0f);
    for (const float want : {2.0f, 2.25f, 2.0f, 2.25f, 2.0f}) {
        step();
        EXPECT_EQ(o.scale(0), want);
    }
    EXPECT_EQ(o.state(), 4);
    w.set_signal(1);
    // By the alternation this frame would show 2.25; the signal ends the pulse at the plain scale
    // instead.
    step();
    EXPECT_EQ(o.state(), 5);
    EXPECT_EQ(w.countdown(), 30);
    EXPECT_EQ(o.scale(0), 2.0f);
}

// ---- the exit beam and its placer -------------------------------------------------------------------

TEST_F(FinalStageObjects, ThePlacerPlacesTheBeamAndInModeOneFiftyThreeTheEventObjects) {
    struct Case {
        std::int16_t mode;
        std::vector<std::int32_t> slots;
        std::vector<std::string> wanted, absent;
    };
    // Empty slot lists let the spawns succeed with slots 100 and 101. In the last case both fail:
    // the second spawn is still tried after the first failure, but no callback is installed, as
    // there is no slot to install it in.
    const Case cases[] = {
        {153, {}, {"spawn-bare 6 417 (903,101,-249)", "install 100 0x80064BC8", "placements 0x801E3CEC", "spawn 8 482 (0,0,0)",
                   "install 101 0x800701F0"}, {}},
        {152, {}, {"spawn-bare 6 417 (903,101,-249)", "install 100 0x80064BC8"}, {"placements", "spawn 8"}},
        {153, {-1, -1}, {"spawn-bare 6 417", "placements", "spawn 8 482"}, {"install"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        state().set_current_mode(c.mode);
        fakes.spawn_slots = c.slots;
        // Restarts the numbering for each case, since the expected installs name slots 100 and
        // 101.
        fakes.next_slot = 100;
        const GameObject o = object_with(game::address_of::func_80065110);
        calls();
        step();
        auto made = calls();
        for (const auto& w : c.wanted) {
            EXPECT_TRUE(has(made, w)) << w;
        }
        for (const auto& a : c.absent) {
            EXPECT_FALSE(has(made, a)) << a;
        }
        EXPECT_EQ(o.state(), 1);
        // The placer moves to state 1 whatever the spawns returned, so a failed one is not
        // repeated, unlike in the block loader.
        step();  // nothing more, not even after a failed spawn
        EXPECT_TRUE(calls().empty());
    }
}

TEST_F(FinalStageObjects, TheBeamStaysOnlyWithItsThreeFlags) {
    struct Case {
        std::set<std::uint32_t> flags;
        std::uint8_t r, g, b;
        bool stays;
    };
    // A missing flag frees the beam and leaves one colour channel dark: 39 the green, 47 the red
    // and 43 the blue.
    const Case cases[] = {{{39, 43, 47}, 255, 255, 255, true},
                          {{43, 47}, 255, 0, 255, false},
                          {{39, 47}, 255, 255, 0, false},
                          {{39, 43}, 0, 255, 255, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.size() * 100 + c.r + c.g);
        set_flags(c.flags);
        const GameObject o = object_with(game::address_of::func_80064BC8);
        o.set_pos(0, 500.0f);
        calls();
        step();
        EXPECT_EQ(has(calls(), "free 30"), !c.stays);
        EXPECT_EQ(o.colour(0), c.r);
        EXPECT_EQ(o.colour(1), c.g);
        EXPECT_EQ(o.colour(2), c.b);
        EXPECT_EQ(o.colour(3), 255);
        EXPECT_EQ(o.scale(0), 0.25f);
        EXPECT_EQ(o.scale(1), 10.0f);
        EXPECT_EQ(o.state(), 1);  // stored even in a freed slot
        EXPECT_EQ(game::ExitBeam(rdram, o.address()).colour_step(), 1);
    }
}

TEST_F(FinalStageObjects, TheBeamCyclesItsColoursAndLeavesTheStageWhenTheCharacterComesWithin20) {
    set_flags({39, 43, 47});
    // Placed at the character's height, so the distance of 20 lies along one axis. The limit is
    // strict: 20 keeps the beam waiting and 19.5 sets off the exit.
    const GameObject o = object_with(game::address_of::func_80064BC8);
    o.set_pos(1, -49.0f);
    o.set_pos(2, 20.0f);  // exactly 20 from the character: not yet
    step();
    step();
    EXPECT_EQ(o.state(), 2);
    // From step 1: one more frame of red, then three each of green, blue and red.
    const char* colours[9] = {"r", "g", "g", "g", "b", "b", "b", "r", "r"};
    for (const char* want : colours) {
        step();
        // Names the first channel at full strength. The sum of 255 checked below rules out a
        // second lit one, which this line alone would miss.
        const std::string got = o.colour(0) == 255 ? "r" : o.colour(1) == 255 ? "g" : o.colour(2) == 255 ? "b" : "?";
        EXPECT_EQ(got, want);
        EXPECT_EQ(o.colour(0) + o.colour(1) + o.colour(2), 255);
    }
    EXPECT_EQ(o.state(), 2);
    o.set_pos(2, 19.5f);
    step();
    EXPECT_EQ(o.state(), 3);
    // The fade is requested one frame after the approach is noticed, and state 4 then waits until
    // the screen is covered.
    step();
    EXPECT_EQ(fade().colour(), 1);
    EXPECT_EQ(fade().direction(), ScreenFade::kTowardsCovered);
    EXPECT_EQ(fade().duration(), 20u);
    EXPECT_EQ(fade().state(), ScreenFade::kStartRequested);
    EXPECT_EQ(o.state(), 4);
    step();
    EXPECT_EQ(o.state(), 4);
    fade().set_state(ScreenFade::kFinishedCovered);
    step();
    EXPECT_EQ(o.state(), 5);
    for (int i = 0; i < 2; i++) {
        // Cleared before each step, so finding 1 again proves that the request is written anew and
        // not just left over.
        state().set_leave_request(0);
        step();
        EXPECT_EQ(state().leave_request(), 1u);  // every frame
        EXPECT_EQ(state().leave_retraces(), 20u);
        EXPECT_EQ(game::PlayState(rdram, game::kPlayState).next_stage(), 0);
    }
}

// ---- the block loader ----------------------------------------------------------------------------------

TEST_F(FinalStageObjects, TheBlockLoaderLoadsItsBlockThenPlacesItsObject) {
    // Loading and placing happen in separate frames: the first step only starts the music and
    // copies the block, and a spawn in that frame would count as a failure.
    const GameObject o = object_with(game::address_of::func_80064FF0);
    const game::BlockLoader w(rdram, o.address());
    step();
    auto made = calls();
    EXPECT_TRUE(has(made, "music 16 0"));
    EXPECT_TRUE(has(made, "rom 0x3C0550 0x8020C820 0xCF60"));
    EXPECT_FALSE(has(made, "spawn"));
    EXPECT_EQ(recomp::load_u32(rdram, game::kRomLoadSize), 0xCF60u);
    EXPECT_EQ(recomp::load_u32(rdram, game::kRomLoadDestination), 0x8020C820u);
    EXPECT_EQ(w.loaded(), 1);
    EXPECT_EQ(w.placed_slot(), -1);
    EXPECT_EQ(ctx.r[reg::v0], 1u);
    // A full table: tried again next frame.
    fakes.spawn_slots = {-1};
    // The failed spawn keeps state 1, which is what makes the next step try again; the record
    // later shows two spawn calls for the one object placed.
    step();
    EXPECT_EQ(o.state(), 1);
    EXPECT_EQ(w.placed_slot(), -1);
    step();
    made = calls();
    EXPECT_EQ(count(made, "spawn 2 446"), 2u);
    EXPECT_NE(first(made, "spawn 2 446").find(" rot (0,180,0)"), std::string::npos);
    EXPECT_EQ(w.placed_slot(), 100);
    // Compared bit for bit, so the position, about -8.008, must match exactly.
    EXPECT_EQ(recomp::float_bits(object(100).pos(0)), 0xC1002087u);
    EXPECT_EQ(object(100).pos(1), -49.0f);
    EXPECT_EQ(object(100).pos(2), 321.0f);
    EXPECT_EQ(o.state(), 2);
    step();
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(ctx.r[reg::v0], 1u);
}

// ---- the sound-and-fall controller ---------------------------------------------------------------------

class FinalStageSounds : public FinalStageObjects {
protected:
    game::StageSoundTimers timers() const { return game::StageSoundTimers(rdram, game::kStageSoundTimers); }
    // The frames from one sound on a channel to the next, for a timer's mode.
    std::uint32_t pause_of(std::uint32_t timer, std::uint32_t mode) {
        object_with(game::address_of::func_80065230, 1);
        timers().set_mode(0, 0xFF);  // both timers counting, far from their sounds
        timers().set_mode(1, 0xFF);
        timers().set_count(0, -100000);
        timers().set_count(1, -100000);
        timers().set_mode(timer, 0);
        fakes.randoms = {mode};
        const std::string sound = "sound 2 " + std::to_string(4 + timer);
        calls();
        step();
        EXPECT_TRUE(has(calls(), sound));
        for (std::uint32_t n = 1; n < 1000; n++) {
            step();
            // Reading the record in each frame ties the sound to that frame; a record left to grow
            // would still hold earlier ones.
            if (has(calls(), sound)) {
                return n;
            }
        }
        return 0;
    }
};

TEST_F(FinalStageSounds, EachTimerPlaysItsSoundAfterThePauseOfItsMode) {
    struct Case {
        std::uint32_t timer, mode, pause;
    };
    // The pause is the limit plus two frames: the last count, then the frame back in mode 0.
    const Case cases[] = {{0, 1, 403}, {0, 2, 353}, {0, 3, 323}, {0, 4, 303}, {0, 5, 433}, {0, 7, 433},
                          {1, 1, 403}, {1, 4, 303}, {1, 5, 353}, {1, 6, 353}, {0, 0, 1},   {1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.timer) + " " + std::to_string(c.mode));
        EXPECT_EQ(pause_of(c.timer, c.mode), c.pause);
    }
}

TEST_F(FinalStageSounds, BothChannelsSoundInTheFirstFrameAndAFallLeavesTheStage) {
    const GameObject o = object_with(game::address_of::func_80065230);
    // Left-over modes that the setup frame must reset to 0, so that both channels sound in the
    // frame after it.
    timers().set_mode(0, 3);
    timers().set_mode(1, 3);
    timers().set_count(0, 77);  // the counts are not reset, only the modes
    step();
    EXPECT_EQ(o.state(), 1);
    EXPECT_EQ(timers().mode(0), 0u);
    EXPECT_EQ(timers().count(0), 77);
    // Only the low three bits choose the mode: 0x0B gives 3 and 0x0E gives 6.
    fakes.randoms = {0x0B, 0x0E};
    calls();
    step();
    auto made = calls();
    EXPECT_TRUE(has(made, "sound 2 4"));
    EXPECT_TRUE(has(made, "sound 2 5"));
    EXPECT_EQ(timers().mode(0), 3u);
    EXPECT_EQ(timers().mode(1), 6u);
    EXPECT_EQ(timers().count(0), 0);

    player().set_pos(1, -200.0f);  // exactly at the height: no fall
    step();
    EXPECT_EQ(o.state(), 1);
    player().set_pos(1, -200.5f);
    // The frame that notices the fall advances the timers first, so the count reaches 2: one for
    // the frame at exactly -200 and one for this.
    step();
    EXPECT_EQ(o.state(), 2);
    EXPECT_EQ(timers().count(0), 2);  // the timers still ran in that frame
    EXPECT_EQ(fade().colour(), 0xFFFF);
    EXPECT_EQ(fade().duration(), 20u);
    EXPECT_EQ(fade().direction(), ScreenFade::kTowardsCovered);
    EXPECT_EQ(fade().state(), ScreenFade::kStartRequested);
    // With the fade under way, state 2 neither counts nor leaves; only the covered screen lets the
    // stage change be requested.
    fade().set_state(ScreenFade::kRunning);
    step();
    EXPECT_EQ(timers().count(0), 2);  // and no more
    EXPECT_EQ(o.state(), 2);
    fade().set_state(ScreenFade::kFinishedCovered);
    step();
    EXPECT_EQ(o.state(), 3);
    const game::PlayState play(rdram, game::kPlayState);
    EXPECT_EQ(state().leave_request(), 1u);
    EXPECT_EQ(state().leave_retraces(), 20u);
    EXPECT_EQ(play.play_kind(), 0);
    EXPECT_EQ(play.next_stage(), 13);
    EXPECT_EQ(play.alternative_start(), 1);
}

}  // namespace
