// The bobbing pickup, the growing pickup's states and fall, and the thrown spark.
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors/pickup_fixture.hpp"
#include "recompiled/world_records.hpp"

namespace {

using Calls = std::vector<std::string>;
using test::pickups::g_pickup_floor;

// Drives four pickup callbacks frame by frame over synthetic memory and checks state, scale,
// position, noted calls and the item count after known numbers of frames. The constructor supplies
// the constants the callbacks read, a stage with a very low level and a starting count of two
// items. A test places an object in a slot, runs that slot once per frame and uses a touch to make
// the pickup react. The floor height and the queued random numbers are shared state of the
// fixture, so a test that depends on them sets them before the first run.
class BobbingPickupTest : public test::pickups::PickupTest {
protected:
    BobbingPickupTest() {
        recomp::store_f64(rdram, game::kBobbingRadians, 3.14159265358979323846);
        recomp::store_f64(rdram, game::kBobbingRadians + 8, 180.0);
        // Quarters are exact in binary, so growth passes through 0.25, 0.5, 0.75 and 1.0 without
        // rounding and the tests can compare scales for equality.
        recomp::store_f32(rdram, game::kGrowingPickupStartScale, 0.25f);
        recomp::store_f64(rdram, game::kGrowingPickupGrowth, 0.25);
        recomp::store_f64(rdram, game::kGrowingPickupShrink, 0.25);
        // The end scale lies between 0.25 and 0.5, so shrinking from 1.0 in quarters ends on the
        // third step.
        recomp::store_f64(rdram, game::kGrowingPickupEndScale, 0.3);
        recomp::store_f64(rdram, game::kThrownSparkShrink, 0.25);
        recomp::store_f64(rdram, game::kThrownSparkEndScale, 0.3);
        recomp::store_s16(rdram, game::kSpinnerPickupSound, 182);
        play().set_stage(4);
        // At -500 the half-speed zone, which reaches 16 above the level, stays far below a pickup
        // at height 100. Tests that want the slow fall raise the level themselves.
        level(-500.0f);
        play().set_items(2);
    }
    // Element 4 has to match the stage set in the constructor, or the pickups would read another
    // stage's level.
    void level(float l) const { game::StageEnvironment::element(rdram, game::kStageEnvironments, 4).set_split_height(l); }
    game::GrowingPickupWords growing(std::uint32_t slot) const { return game::GrowingPickupWords(rdram, object(slot).address()); }
};

TEST_F(BobbingPickupTest, BobbingPickupStaysInItsBandAndRaisesTheCharactersValueWhenTouched) {
    const auto shadow = place(41, 350, 0.0f, 0.0f, 0.0f);
    shadow.set_callback(game::address_of::func_80028D80);
    const auto o = pickup(40, 56, game::address_of::func_80038A0C);
    o.set_child(41);
    float low = 1e9f, high = -1e9f;
    // 144 steps of 5 degrees are 720, two whole turns, so the phase comes back to zero. The steps
    // also land on 90 and 270 degrees, so both extremes of the bob, 8 above and 8 below 100, are
    // really sampled.
    for (int k = 0; k < 144; k++) {
        run(40);
        low = std::min(low, o.pos(1));
        high = std::max(high, o.pos(1));
    }
    EXPECT_EQ(shadow.callback(), 0u);
    EXPECT_EQ(game::BobbingPickupWords(rdram, o.address()).phase(), 0.0f);  // 144 frames of 5 degrees
    // 72 is what 3 degrees a frame gives: 432 less one full turn.
    EXPECT_EQ(o.rotation(1), 72.0f);
    EXPECT_GE(low, 92.0f);
    EXPECT_LE(high, 108.0f);
    EXPECT_NEAR(high - low, 16.0f, 1e-3);
    const game::PlayerObject p(rdram, character().address());
    p.set_form_height(23.8f);
    touch(40, 0);
    run(40);
    EXPECT_EQ(std::make_tuple(p.form_height(), p.form_counter(), play().progress_low()), std::make_tuple(24.0f, std::uint16_t{12}, 0x20u));
    EXPECT_EQ(fakes.notes, (Calls{"sound 182 0", "free 40"}));
}

TEST_F(BobbingPickupTest, GrowingPickupCountsWhenTouchedAndOtherwiseShrinksAwayAfter900Frames) {
    g_pickup_floor = 99.0f;
    const auto o = pickup(40, 21, game::address_of::func_80038BDC);
    // The odd third scale shows that growth writes just the first two components.
    o.set_scale(2, 5.0f);
    run(40);
    EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(1), o.scale(2), o.flags() & 0x10u), std::make_tuple(0.25f, 0.25f, 5.0f, 0x10u));
    // The first frame set 0.25, and three more quarters reach 1.0. On that frame the state becomes
    // 2, flag 0x10 is cleared and the wait of 900 frames is loaded.
    for (int k = 0; k < 3; k++) run(40);
    EXPECT_EQ(std::make_tuple(o.state(), o.scale(0), o.flags() & 0x10u, growing(40).wait_frames()), std::make_tuple(2, 1.0f, 0u, 900));
    for (int k = 0; k < 899; k++) run(40);
    EXPECT_EQ(o.state(), 2);
    run(40);
    EXPECT_EQ(o.state(), 3);
    EXPECT_EQ(frames_until_freed(40), 3);  // 0.75, 0.5, then below 0.3
    EXPECT_EQ(fakes.notes, (Calls{"free 40"}));
    EXPECT_EQ(play().items(), 2);

    const auto t = pickup(41, 21, game::address_of::func_80038BDC);
    // Growth takes four frames, so after ten the pickup is waiting at full size when it is
    // touched.
    for (int k = 0; k < 10; k++) run(41);
    fakes.notes.clear();
    touch(41, 0);
    run(41);
    EXPECT_EQ(fakes.notes, (Calls{"sound 219 0"}));
    EXPECT_EQ(std::make_tuple(play().items(), t.callback(), t.state()), std::make_tuple(std::uint16_t{3}, game::address_of::func_8002CF48, 0));
}

TEST_F(BobbingPickupTest, GrowingPickupFallsAtHalfSpeedNearItsStageLevelAndRestsAtTheFourthContact) {
    // Far above the level: the full speed, 3 - 0.25 in the first frame.
    const auto o = pickup(40, 21, game::address_of::func_80038BDC);
    run(40);
    EXPECT_EQ(std::make_tuple(growing(40).applied_speed(), o.pos(1)), std::make_tuple(2.75f, 102.75f));
    // At or below the level + 16: half the speed, never faster than 5 a frame down.
    level(90.0f);
    const auto w = growing(40);
    // Half of -20 would still be about -10, so the limit of 5 a frame decides and the pickup drops
    // from 106 to 101.
    w.set_speed(-20.0f);
    o.set_pos(1, 106.0f);
    run(40);
    EXPECT_EQ(std::make_tuple(w.applied_speed(), o.pos(1)), std::make_tuple(-5.0f, 101.0f));
    // Gravity is added before the halving: -4 becomes -4.25 and half of that is -2.125. The other
    // order would give -2.25.
    w.set_speed(-4.0f);
    run(40);
    EXPECT_EQ(w.applied_speed(), -2.125f);
    // Bounces only on the way down: three of them, then at rest.
    level(-500.0f);
    g_pickup_floor = 95.0f;
    int contacts = 0;
    // The cap of 400 frames turns a pickup that never rests into a failed expectation instead of
    // an endless loop.
    for (int k = 0; k < 400 && w.falling() == 1; k++) {
        const std::int32_t before = w.bounces_left();
        run(40);
        // The last contact finds the bounce count already at zero and leaves it there, so the end
        // of the fall has to be counted as a contact too.
        if (w.bounces_left() != before || w.falling() == 0) contacts++;
    }
    EXPECT_EQ(std::make_tuple(contacts, w.bounces_left(), w.falling()), std::make_tuple(4, 0, 0));
    // A ground contact while it moves up uses no bounce.
    w.set_falling(1);
    w.set_bounces_left(2);
    w.set_speed(3.0f);
    o.set_pos(1, 95.0f);
    run(40);
    EXPECT_EQ(w.bounces_left(), 2);
}

TEST_F(BobbingPickupTest, ThrownSparkBurstsWhereItLandsWithoutCounting) {
    g_pickup_floor = 90.0f;
    // 25 is 4 past a multiple of 7 and 365 is 5 past a full turn, so the raw numbers must be
    // reduced to give the expected climb and heading.
    fakes.randoms = {7 * 3 + 4, 1, 365};  // climb 6.5, speed 1.5, heading 5
    const auto o = pickup(40, 60, game::address_of::func_80039B8C);
    run(40);
    const game::ThrownSparkWords w(rdram, o.address());
    EXPECT_EQ(std::make_tuple(w.climb(), w.speed(), w.frames_left(), o.rotation(1), o.state()), std::make_tuple(6.5f, 1.5f, 900, 5.0f, 1));
    // The first frame already moves the spark by its whole climb, from 100 to 106.5.
    EXPECT_EQ(o.pos(1), 106.5f);
    int frames = 0;
    while (o.callback() == game::address_of::func_80039B8C && frames < 100) {
        run(40);
        frames++;
    }
    EXPECT_EQ(fakes.notes, (Calls{"sound 218 3 at 40"}));
    EXPECT_EQ(std::make_tuple(o.callback(), o.state(), play().items()), std::make_tuple(game::address_of::func_8002CF48, 0, std::uint16_t{2}));
}

TEST_F(BobbingPickupTest, ThrownSparkCountsWhenTouchedInTheAirAndShrinksAfter900Frames) {
    const auto o = pickup(40, 60, game::address_of::func_80039B8C);
    touch(40, 0);
    run(40);
    EXPECT_EQ(fakes.notes, (Calls{"sound 218 0"}));
    EXPECT_EQ(std::make_tuple(play().items(), o.callback(), o.state()), std::make_tuple(std::uint16_t{3}, game::address_of::func_8002CF48, 0));

    const auto s = pickup(41, 60, game::address_of::func_80039B8C);
    s.set_state(0);
    run(41);
    const game::ThrownSparkWords w(rdram, s.address());
    // Cuts the 900-frame wait to its last frame, so the next run changes the state to 2.
    w.set_frames_left(1);
    run(41);
    EXPECT_EQ(s.state(), 2);
    // The height is kept to show that a shrinking spark no longer moves up or down.
    const float y = s.pos(1);
    fakes.notes.clear();
    run(41);
    EXPECT_EQ(std::make_tuple(s.pos(1), s.scale(0), s.scale(2)), std::make_tuple(y, 0.75f, 1.0f));
    // A touch still counts during the shrinking, which raises the items from 3 to 4.
    touch(41, 0);
    run(41);
    EXPECT_EQ(fakes.notes, (Calls{"sound 218 0"}));
    EXPECT_EQ(play().items(), 4);
    // The touch replaced the callback and the state, so both are put back, and the touch is
    // withdrawn, before the shrinking can be followed to its end.
    s.set_callback(game::address_of::func_80039B8C);
    s.set_state(2);
    touch(41, -1);
    EXPECT_EQ(frames_until_freed(41), 1);  // 0.5 - 0.25 is below 0.3
}

}  // namespace
