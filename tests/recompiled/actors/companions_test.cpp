// The two companions that circle the current character.
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"

namespace {

// Checks how two companion callbacks place an object around the current character: one sits
// directly on its orbit point, the other drifts toward it. The followed object is found through
// the play state and the character record, so the constructor links two characters to two slots
// far apart. A companion set up in slot 40 is then run once per frame, and its position is
// compared with the orbit geometry.
class CompanionsTest : public test::SceneTest {
protected:
    CompanionsTest() {
        game::PlayState(rdram, game::kPlayState).set_current_character(1);
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 1).set_object_slot(3);
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 2).set_object_slot(4);
        place(3, 1, 100.0f, 0.0f, 50.0f);
        // The second character is 600 units from the first along x, so a companion that changed
        // whom it follows would leave its orbit visibly.
        place(4, 1, -500.0f, 0.0f, 0.0f);
    }
    game::GameObject companion(std::uint32_t callback, float x, float y, float z) const {
        const auto o = place(40, 380, x, y, z);
        o.set_callback(callback);
        o.set_first_entry(20);
        o.set_root_count(1);
        return o;
    }
    game::CompanionWords words() const { return game::CompanionWords(rdram, object(40).address()); }
};

TEST_F(CompanionsTest, SittingCompanionTakesItsOrbitPointAndRepeatsAfter720Frames) {
    const auto o = companion(game::address_of::func_8002F624, 0.0f, 0.0f, 0.0f);
    run(40);
    // The angles already show the step for the next frame, while the position below was taken with
    // both at zero.
    EXPECT_EQ(std::make_tuple(words().followed(), words().orbit(), words().turn_y(), words().tilt_z(), o.state()),
              std::make_tuple(3, 20.0f, 6.0f, 0.5f, 1));
    const float first[3] = {o.pos(0), o.pos(1), o.pos(2)};
    EXPECT_NEAR(first[0], 120.0f, 1e-3);  // (20, 0, 20) unturned, 15 up from the followed object
    EXPECT_NEAR(first[1], 15.0f, 1e-3);
    EXPECT_NEAR(first[2], 70.0f, 1e-3);

    game::PlayState(rdram, game::kPlayState).set_current_character(2);  // the companion keeps its slot
    bool stayed_on_orbit = true;
    // With the first run this makes 720 frames: 6 degrees each give 12 whole turns and half a
    // degree each gives one, so both angles end at zero together.
    for (int k = 1; k < 720; k++) {
        run(40);
        const float dx = o.pos(0) - 100.0f, dy = o.pos(1) - 15.0f, dz = o.pos(2) - 50.0f;
        // Turning keeps the length of (20, 0, 20), the square root of 800, so the distance from
        // the raised centre must not change.
        stayed_on_orbit = stayed_on_orbit && std::fabs(std::sqrt(dx * dx + dy * dy + dz * dz) - std::sqrt(800.0f)) < 0.05f;
    }
    EXPECT_TRUE(stayed_on_orbit);
    EXPECT_EQ(std::make_tuple(words().turn_y(), words().tilt_z()), std::make_tuple(0.0f, 0.0f));
    run(40);
    // Exact equality holds because the angles return to exactly zero and the same calculation is
    // repeated.
    EXPECT_EQ(std::make_tuple(o.pos(0), o.pos(1), o.pos(2)), std::make_tuple(first[0], first[1], first[2]));
}

TEST_F(CompanionsTest, DriftingCompanionClosesAnEightiethOfTheGapAndFlipsItsListEveryEightFrames) {
    const auto o = companion(game::address_of::func_8002F820, 900.0f, 0.0f, 50.0f);
    pool_record(20).set_display_list(40);
    run(40);
    // The gap of 790 shrinks by 9.875 in one frame, from 900 to 890.125.
    EXPECT_NEAR(o.pos(0), 900.0f + (110.0f - 900.0f) / 80.0f, 1e-3);  // orbit point (10, 0, 10) off the followed
    EXPECT_NEAR(o.pos(1), 55.0f / 80.0f, 1e-4);
    EXPECT_NEAR(o.pos(2), 50.0f + 10.0f / 80.0f, 1e-4);
    EXPECT_EQ(std::make_tuple(words().orbit(), words().turn_y(), words().flip_frames()), std::make_tuple(10.0f, 3.0f, 7));

    std::vector<std::uint16_t> lists;
    bool approaching = true;
    float previous = o.pos(0);
    // Counting starts at 2 because one frame has already run, so frames 8, 16 and 24 are the ones
    // that flip the list.
    for (int frame = 2; frame <= 24; frame++) {
        run(40);
        if (frame % 8 == 0) lists.push_back(pool_record(20).display_list());
        // Turned about the character, the point (10, 0, 10) reaches at most 14.14 in x, so a
        // companion coming from 900 must stay beyond 114.14 while it gets closer.
        approaching = approaching && o.pos(0) < previous && o.pos(0) > 100.0f + 10.0f * std::sqrt(2.0f);
        previous = o.pos(0);
    }
    EXPECT_EQ(lists, (std::vector<std::uint16_t>{51, 52, 51}));
    EXPECT_TRUE(approaching);
}

}  // namespace
