// The inflating, repelling and pickup objects.
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/player_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;

// Runs one object's callback at a time against staged contact lists: a test places the object in
// slot 40, writes a toucher's slot into its list, and calls run(40) for one step. Effects outside
// the object show up as strings in fakes.notes.
class TouchReactionsTest : public test::SceneTest {
protected:
    test::GameOverrides recorders{{"func_80076F2C", [](std::uint8_t*, RegisterContext* c) {
                                       test::note("flag " + std::to_string(recomp::arg_u32(c, reg::a0)));
                                   }}};

    TouchReactionsTest() {
        recomp::store_f64(rdram, game::kInflateStep, 0.25);
        recomp::store_f64(rdram, game::kDeflateStep, 0.125);
        // An entry holds the toucher's slot number, and 0 is a real slot, so an untouched list has
        // to be filled with -1. Each slot owns seven 16-bit entries, 14 bytes.
        for (std::uint32_t slot = 0; slot < 256; slot++) {
            for (std::uint32_t k = 0; k < 7; k++) recomp::store_s16(rdram, game::kContactLists + 14 * slot + 2 * k, -1);
        }
    }
    void touch(std::uint32_t slot, std::uint32_t entry, std::int16_t by) const {
        recomp::store_s16(rdram, game::kContactLists + 14 * slot + 2 * entry, by);
    }
    game::GameObject reacting(std::uint32_t callback, float scale) const {
        const auto o = place(40, 70, 0.0f, 0.0f, 0.0f);
        o.set_callback(callback);
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, scale);
        return o;
    }
};

TEST_F(TouchReactionsTest, InflatingObjectSwellsWhileTouchedAndShrinksBackNeverBelowItsSpawnScale) {
    const auto o = reacting(game::address_of::func_8002F4C8, 1.0f);
    std::vector<float> scales;
    for (const bool touched : {true, false, false, false}) {
        // Entry 4 lies at 2 * 4 = +0x08. The touched step gives 1 + 0.25, two untouched ones take
        // off 0.125 each, and the last would reach 0.875 but is held at 1.
        touch(40, 4, touched ? 0 : -1);
        run(40);
        scales.push_back(o.scale(0));
    }
    EXPECT_EQ(scales, (std::vector<float>{1.25f, 1.125f, 1.0f, 1.0f}));
    EXPECT_EQ(std::make_tuple(o.scale(1), o.scale(2)), std::make_tuple(1.0f, 1.0f));
    touch(40, 0, 0);  // only entry +0x08 counts
    run(40);
    EXPECT_EQ(o.scale(0), 1.0f);
}

TEST_F(TouchReactionsTest, InflatingObjectPopsOnTheStepPastFour) {
    const auto o = reacting(game::address_of::func_8002F4C8, 3.75f);
    touch(40, 4, 0);
    // 3.75 + 0.25 lands exactly on 4, which still counts as inflating. The next step would give
    // 4.25, so the scale stays at 4 and the callback is swapped instead.
    run(40);
    EXPECT_EQ(std::make_tuple(o.scale(0), o.callback()), std::make_tuple(4.0f, game::address_of::func_8002F4C8));
    run(40);
    EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(2), o.callback(), o.state()),
              std::make_tuple(4.0f, 4.0f, game::address_of::func_8002D7AC, 0));
    EXPECT_EQ(fakes.notes, (Calls{"sound 227 3"}));
}

TEST_F(TouchReactionsTest, RepellingObjectPushesItsToucherAwayAsHardAsAt120Within120Units) {
    struct Case {
        float x, z;            // the toucher's place
        float push_x, push_z;  // what it gets added
    };
    // The push is 350 / max(distance, 120): 60 and 100 units both give about 2.917, 240 gives
    // 1.458, and 300.9 is cut to 300 for 1.167.
    const float full = 350.0f / 120.0f;
    const Case cases[] = {
        {60.0f, 0.0f, full, 0.0f},
        {0.0f, -100.0f, 0.0f, -full},
        {0.0f, 240.0f, 0.0f, 350.0f / 240.0f},
        {-300.9f, 0.0f, -350.0f / 300.0f, 0.0f},  // distances are whole units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x + c.z);
        reacting(game::address_of::func_8002FAAC, 1.0f);
        const auto t = place(0, 1, c.x, 5.0f, c.z);
        const game::PlayerObject p(rdram, t.address());
        // Starting from 1 and not 0 shows that the push is added to the displacement already
        // there.
        p.set_displacement(0, 1.0f);
        p.set_displacement(2, 0.0f);
        touch(40, 0, 0);
        run(40);
        EXPECT_NEAR(p.displacement(0), 1.0f + c.push_x, 1e-4);
        EXPECT_NEAR(p.displacement(2), c.push_z, 1e-4);
    }
    // Right on top: the push of full strength along the heading of (0, 0).
    const auto t = place(0, 1, 0.0f, 0.0f, 0.0f);
    const game::PlayerObject p(rdram, t.address());
    p.set_displacement(0, 0.0f);
    p.set_displacement(2, 0.0f);
    // The contact written in the loop still stands, so slot 0 is pushed again. Just the length is
    // checked, because coinciding points define no direction.
    run(40);
    EXPECT_NEAR(std::hypot(p.displacement(0), p.displacement(2)), full, 1e-4);
}

TEST_F(TouchReactionsTest, PickupSpinsUntilTouchedThenSetsItsTypesFlagAndPutsTheToucherIntoCollecting) {
    const auto o = reacting(game::address_of::func_8002FC18, 1.0f);
    // One step turns the object by 1 degree: 359.5 + 1 = 360.5, which wraps to 0.5.
    o.set_rotation(1, 359.5f);
    run(40);
    EXPECT_EQ(o.rotation(1), 0.5f);
    const auto t = place(0, 1, 0.0f, 0.0f, 0.0f);
    t.set_anim_id(4);
    t.set_anim_frame(9);
    t.set_anim_countdown(2);
    touch(40, 0, 0);
    run(40);
    // The notes keep call order: slot 40 is freed first, then the flag numbered by the object's
    // type, 70, is set.
    EXPECT_EQ(fakes.notes, (Calls{"free 40", "flag 70"}));
    EXPECT_EQ(std::make_tuple(t.anim_id(), t.anim_frame(), t.anim_countdown(), t.player_mode()), std::make_tuple(0, 0, 0, 15));
}

}  // namespace
