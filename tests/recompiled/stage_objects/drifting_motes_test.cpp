// The mote spawner, the motes and the camera-bound particle.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/scenes/scene_fixture.hpp"
#include "recompiled/shared/damaged_angles.hpp"
#include "recompiled/stage_objects_records.hpp"

namespace {
namespace drifting_motes_test {

using Calls = std::vector<std::string>;

// Runs the mote spawner, single motes and the particle that follows the camera's eye, with random
// numbers and spawns faked so that each result can be worked out by hand. A spawner keeps sixteen
// place words with the slots of its motes; a mote keeps its spawner's slot and a place number, and
// clears its word when it ends. Tests of a single mote write those links themselves through mote.
// The constants the routines read from RDRAM are staged by the constructor, and each run call is
// one frame of one object.
class DriftingMotesTest : public test::SceneTest {
protected:

    DriftingMotesTest() {
        fakes.install({test::Routine::kRandomNumber});
        fakes.random_after = 700;  // % 650 = 50, % 300 = 100, % 99 = 7, AND 511 = 188, AND 0x168 = 0x28
        recomp::store_f32(rdram, game::kMoteBoxHalfWidth, 325.0f);
        recomp::store_f32(rdram, game::kMoteCameraDistance, 10.0f);
        recomp::store_f64(rdram, game::kMotePulseRadians, 3.14159265358979323846 / 180.0);
        recomp::store_f64(rdram, game::kMotePulseAmplitude, 0.5);
        recomp::store_f32(rdram, game::kMoteFadeStart, 1000.0f);
        recomp::store_f32(rdram, game::kMoteFadeEnd, 1100.0f);
        recomp::store_f32(rdram, game::kEyeParticleHeights, -100.0f);
        recomp::store_f32(rdram, game::kEyeParticleHeights + 4, -50.0f);
        set_light(100);
    }

    // Offset 3 skips the first three-byte triple; the motes take their grey from this byte.
    void set_light(std::uint8_t v) const { recomp::store_u8(rdram, game::kLightColourTriples + 3, v); }
    game::MoteSpawner spawner(std::uint32_t slot) const { return game::MoteSpawner(rdram, object(slot).address()); }
    game::MoteWords mote_words(std::uint32_t slot) const { return game::MoteWords(rdram, object(slot).address()); }
    // Sets up a mote without a spawner's help. Place 7 belongs to word 3 of the spawner in slot
    // 30, since place numbers start at 4. The first entry is 0xFFFF until a test names a real draw
    // record.
    game::GameObject mote(std::uint32_t slot, std::int32_t extra_life) const {
        const auto o = place(slot, 387, 0.0f, 0.0f, 0.0f);
        o.set_callback(game::address_of::func_8002B3A8);
        o.set_first_entry(0xFFFF);
        const auto w = mote_words(slot);
        w.set_spawner(30);
        w.set_place(7);
        w.set_extra_life(extra_life);
        return o;
    }
};

TEST_F(DriftingMotesTest, ANewSpawnerFillsItsSixteenPlacesOnItsSecondFrameAndRefillsOnlyEmptyOnes) {
    const auto s = place(30, 386, 1000.0f, 200.0f, -500.0f);
    s.set_callback(game::address_of::func_8002B04C);
    s.set_group(5);
    run(30);
    EXPECT_TRUE(fakes.notes.empty());
    run(30);
    ASSERT_EQ(fakes.notes.size(), 16u);
    // x is 1000 - 325 + 50 = 725, y is 200 - 150 + 100 = 150 and z is -500 - 325 + 50 = -775.
    EXPECT_EQ(fakes.notes[0], "spawn 6 387 (725,150,-775)");
    // The faked spawns hand out slots from 100 upwards, one for each place in order.
    for (std::uint32_t k = 0; k < 16; k++) EXPECT_EQ(spawner(30).places(k), static_cast<std::int32_t>(100 + k));
    const auto first = mote_words(100);
    EXPECT_EQ(std::make_tuple(object(100).group(), object(100).velocity(1), first.place(), first.spawner(), first.extra_life()),
              std::make_tuple(std::uint16_t{5}, 0.07f, 4, 30, 188));
    EXPECT_EQ(mote_words(115).place(), 19);

    fakes.notes.clear();
    spawner(30).set_places(3, 0);
    fakes.spawn_slots = {-1};  // the kind is full: the place stays empty for the next frame
    run(30);
    EXPECT_EQ(spawner(30).places(3), 0);
    run(30);
    // The failed attempt is logged as well as the one that succeeded. It used up no slot, so the
    // new mote gets 116, the next after the first sixteen.
    EXPECT_EQ(fakes.notes.size(), 2u);
    EXPECT_EQ(spawner(30).places(3), 116);
}

TEST_F(DriftingMotesTest, AMoteFadesInHoldsFadesOutAndGivesItsPlaceBack) {
    place(30, 386, 0.0f, 0.0f, 0.0f);
    spawner(30).set_places(3, 40);  // place 7
    const auto o = mote(40, 0);
    o.set_velocity(0, 0.5f);
    std::vector<int> alphas;
    int age = 0;
    while (o.in_use() == 1 && age < 1000) {
        run(40);
        age++;
        if (age == 1 || age == 128 || age == 256 || age == 300) alphas.push_back(o.colour(3));
    }
    // Fading in and holding take 256 frames, and 127 steps down end the mote on frame 383. Frame
    // 300 is the 44th of the fade and shows 43 steps: 127 - 43 = 84.
    EXPECT_EQ(age, 383);
    // The alpha trails the visibility by one frame: it is written before the age's step.
    EXPECT_EQ(alphas, (std::vector<int>{0, 127, 127, 84}));
    EXPECT_EQ(spawner(30).places(3), 0);
    // It moves on 382 of its 383 frames.
    EXPECT_EQ(o.pos(0), 0.5f * 382);
    EXPECT_EQ(std::make_tuple(o.colour(0), o.colour(2)), std::make_tuple(100, 100));
}

TEST_F(DriftingMotesTest, AMoteFarFromTheCameraIsUnseenAndItsGreyFollowsTheLight) {
    const auto o = mote(40, 0);
    run(40);
    mote_words(40).set_visibility(100.0f);  // still fading in: one more each frame
    // At 500, nearer than kMoteFadeStart, the visibility shows in full: 100 plus one for each of
    // the three frames before gives 103.
    for (const auto& [distance, alpha] : {std::pair{1100.0f, 0}, {1200.0f, 0}, {1050.0f, 50}, {500.0f, 103}}) {
        o.set_camera_distance(distance);
        run(40);
        EXPECT_EQ(o.colour(3), alpha) << distance;
    }
    // With no light at all the mote still keeps a grey of 50.
    for (const auto& [light, grey] : {std::pair{100, 100}, {0, 50}, {201, 150}}) {
        set_light(static_cast<std::uint8_t>(light));
        run(40);
        EXPECT_EQ(o.colour(1), grey) << light;
    }
}

TEST_F(DriftingMotesTest, AMotePulsesItsFirstDrawEntry) {
    const auto o = mote(40, 0);
    o.set_first_entry(12);
    run(40);
    // The starting angle is the random 700 AND 0x168 = 40 degrees.
    EXPECT_FLOAT_EQ(mote_words(40).pulse(), 40.0f);
    run(40);
    // The angle is stepped before the sine is taken, so the second frame uses 41 degrees: 0.656 x
    // 0.5 + 1 = 1.328.
    const float expected = static_cast<float>(std::sin(41.0 * 3.14159265358979323846 / 180.0) * 0.5 + 1.0);
    EXPECT_NEAR(pool_record(12).part_scale(0), expected, 1e-5);
    EXPECT_EQ(pool_record(12).part_scale(2), pool_record(12).part_scale(0));
}

TEST_F(DriftingMotesTest, ADamagedPulseAngleEndsItsFrameWrapped) {
    const auto o = mote(40, 0);
    run(40);
    for (const float angle : test::kDamagedAngles) {
        mote_words(40).set_pulse(angle);
        run(40);
        // The frame adds its one degree before wrapping, so the wrap is given -29 for -30 and
        // keeps 331; 720 becomes 721 and keeps 1.
        test::expect_wrapped(mote_words(40).pulse(), angle + 1.0f);
    }
    EXPECT_EQ(o.in_use(), 1);
}

TEST_F(DriftingMotesTest, ACameraBoundParticleFollowsTheEyeForNineFramesSeenInItsBand) {
    const auto o = place(40, 388, 0.0f, 0.0f, 0.0f);
    o.set_callback(game::address_of::func_8002B6D4);
    const game::EyeParticleWords w(rdram, o.address());
    w.set_offset(0, 1.0f);
    w.set_offset(1, 2.0f);
    w.set_offset(2, 3.0f);
    struct Eye {
        float y;
        int alpha;
    };
    // Above -40: a = 104 - y; below it: a = 64 - (-50 - y); at or below -100: unseen.
    const Eye eyes[] = {{0.0f, 255}, {80.0f, 96}, {110.0f, 0}, {-60.0f, 216}, {-90.0f, 96}, {-100.0f, 0}};
    int frames = 0;
    for (const Eye& e : eyes) {
        camera().set_eye(0, 10.0f);
        camera().set_eye(1, e.y);
        run(40);
        frames++;
        // The alpha is four times a, held to 0 to 255: y = 80 gives a = 24 and alpha 96, while y =
        // 0 gives 416, held to 255.
        EXPECT_EQ(o.colour(3), e.alpha) << e.y;
        EXPECT_EQ(std::make_tuple(o.pos(0), o.pos(1)), std::make_tuple(11.0f, e.y + 2.0f));
    }
    // The six eye heights used six frames of its life, so three are left; the bound of 100 ends
    // the loop if the particle is not freed.
    while (o.in_use() == 1 && frames < 100) {
        run(40);
        frames++;
    }
    EXPECT_EQ(frames, 9);
}

}  // namespace drifting_motes_test
}  // namespace
