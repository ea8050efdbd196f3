/*
 * Runs a part that bursts into five sparks, then the homing spark and the trail spark on their
 * own, frame by frame through run(kPart). Callback addresses tie the three together: the fan's
 * spawns carry func_800617D8, which homing_spark() sets directly, and that spark's spawns carry
 * func_80061A10. Reading calls() also empties the log, so a bare call discards what came before
 * the frames under test.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/final_boss/final_boss_parts_fixture.hpp"

namespace {

using game::GameObject;

class FinalBossPartsSparkFanTest : public test::FinalBossPartsTest {
protected:
    // Returned before its first frame, so a test's first run(kPart) is the set-up and flight
    // frames count from the next one.
    GameObject homing_spark(float yaw) const {
        const GameObject o = part(game::address_of::func_800617D8, kPart, 0.0f, 100.0f, 0.0f);
        o.set_rotation(1, yaw);
        return o;
    }
};

TEST_F(FinalBossPartsSparkFanTest, TheFanBurstsIntoFiveSparksFromSixtyLeftToSixtyRight) {
    boss(30.0f);
    const GameObject o = part(game::address_of::func_80061438);
    game::BossPartOrders(rdram, o.address()).set_scale(1.0f);
    frames(2, kPart);
    EXPECT_EQ(o.in_use(), 1);
    calls();
    light_record(1).set_target_brightness(255.0f);
    // The -1 makes the second spawn fail, so slot 102 is absent from the loop below.
    fakes.spawn_slots = {101, -1, 103, 104, 105};
    run(kPart);
    const auto made = calls();
    std::vector<std::string> spawns;
    // Keeps the text after the position: 30 - 60 = -30 wraps to 330, and steps of 30 then lead up
    // to 90.
    for (const auto& c : made) {
        if (c.rfind("spawn", 0) == 0)
            spawns.push_back(c.substr(c.find(')') + 1));
    }
    // Wrapped at both ends; the failed spawn is skipped and the fan goes on.
    EXPECT_EQ(spawns, (std::vector<std::string>{" rot (0,330,0)", "", " rot (0,30,0)", " rot (0,60,0)", " rot (0,90,0)"}));
    EXPECT_EQ(made.front(), "light 1");
    EXPECT_EQ(made.back(), "sound 27 2");
    EXPECT_TRUE(has(made, "free 30"));
    EXPECT_EQ(lights()[0].r, 255.0f);
    EXPECT_EQ(lights()[0].g, 200.0f);
    EXPECT_EQ(lights()[0].b, 127.0f);
    EXPECT_EQ(light_record(1).target_brightness(), 0.0f);
    EXPECT_EQ(light_record(1).fade_step(), 4.0f);
    EXPECT_EQ(light_record(0).brightness(), 80.0f);
    for (const std::uint32_t slot : {101u, 103u, 104u, 105u}) {
        const GameObject s = object(slot);
        EXPECT_EQ(s.callback(), game::address_of::func_800617D8) << slot;
        EXPECT_EQ(s.flags(), game::objects::kNeverCulled);
        EXPECT_FLOAT_EQ(s.scale(0), 3.0f);
        EXPECT_TRUE(has(made, "frame " + std::to_string(slot) + " 0 78"));
    }
}

TEST_F(FinalBossPartsSparkFanTest, AHomingSparkFliesStraightSixtyFramesThenHomesLeavingNinetyTrailSparks) {
    const GameObject o = homing_spark(90.0f);
    player().set_pos(0, -1000.0f);
    run(kPart);
    EXPECT_EQ(o.colour(3), 255);
    EXPECT_NEAR(o.velocity(0), 8.0f, 1e-5);
    // Frames 1 to 179 below keep the spark in use and the 180th frees it.
    EXPECT_EQ(game::HomingSpark(rdram, o.address()).life(), 180);
    std::vector<std::string> made;
    std::vector<std::uint32_t> sound_frames;
    for (std::uint32_t k = 1; k <= 61; k++) {
        run(kPart);
        for (const auto& c : calls()) {
            if (c == "sound 27 3")
                sound_frames.push_back(k);
            made.push_back(c);
        }
        if (k == 60) {
            EXPECT_NEAR(o.velocity(0), 8.0f, 1e-5);  // straight at 8 so far
            EXPECT_FLOAT_EQ(o.velocity(1), 0.0f);
        }
    }
    // Toward the character 30 above its feet (0.1 an axis), clamped to 7.
    EXPECT_FLOAT_EQ(o.velocity(0), 7.0f);
    EXPECT_FLOAT_EQ(o.velocity(1), -0.1f);
    run(kPart);
    // Frame 61 took 8 to 7.9, which the clamp cut to 7; now 0.1 comes off again.
    EXPECT_FLOAT_EQ(o.velocity(0), 6.9f);
    const GameObject trail = object(100);
    EXPECT_EQ(trail.callback(), game::address_of::func_80061A10);
    EXPECT_EQ(trail.colour(3), 255);
    EXPECT_FLOAT_EQ(trail.scale(0), 1.0f);
    // The trail spark is turned about, 90 + 180 = 270, so it drifts back along the flight.
    EXPECT_TRUE(
        std::any_of(made.begin(), made.end(), [](const std::string& c) { return c.find("rot (0,270,0)") != std::string::npos; }));
    // Frame 62 ran above without emptying the log, so its calls are read here with those of frame
    // 63.
    for (std::uint32_t k = 63; k <= 179; k++) {
        run(kPart);
        for (const auto& c : calls()) {
            if (c == "sound 27 3")
                sound_frames.push_back(k);
            made.push_back(c);
        }
    }
    EXPECT_EQ(o.in_use(), 1);
    EXPECT_EQ(sound_frames, (std::vector<std::uint32_t>{6}));
    run(kPart);
    EXPECT_EQ(calls(), (std::vector<std::string>{"free 30"}));
    EXPECT_EQ(count(made, "spawn 6 410"), 90u);  // on frames 1, 3, ..., 179
    EXPECT_EQ(o.in_use(), 0);
}

TEST_F(FinalBossPartsSparkFanTest, AHomingSparkWithoutACharacterKeepsItsCourse) {
    const GameObject o = homing_spark(0.0f);
    game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(300);
    // One set-up frame and 79 of flight go past the 60 straight ones, so homing would already
    // show.
    frames(80, kPart);
    EXPECT_NEAR(o.velocity(2), 8.0f, 1e-5);
    EXPECT_FLOAT_EQ(o.velocity(1), 0.0f);
}

TEST_F(FinalBossPartsSparkFanTest, ATrailSparkDriftsBackShrinkingAndFadingToNothing) {
    const GameObject o = part(game::address_of::func_80061A10);
    o.set_rotation(1, 180.0f);
    o.set_colour(3, 50);
    run(kPart);
    EXPECT_NEAR(o.velocity(2), -2.0f, 1e-5);
    // The set-up frame neither moves nor shrinks it. 0.9 to the eleventh is still 0.314, and
    // twelve moves of -2 give z = -24, so the frame that frees it moves it too.
    const std::uint32_t n = until_freed(kPart);
    EXPECT_EQ(n, 12u);          // 0.9 to the twelfth is the first below 0.3
    EXPECT_EQ(o.colour(3), 0);  // 50, 42, ... 2, then held at 0
    EXPECT_NEAR(o.pos(2), -24.0f, 1e-4);
}

}  // namespace
