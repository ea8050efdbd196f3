// The zone streaming controller: the three zone slots and their ages, and the arena's opening.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/stages/set_piece_fixture.hpp"

namespace {
namespace zone_streaming_test {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kController = 30;
// Indexed from 0 while zones count from 1: kLists[z] is the entry logged when zone z + 1 loads, so
// kLists[0] belongs to zone 1.
const char* const kLists[7] = {"list 0x801DF298", "list 0x801DF4A4", "list 0x801DF580", "list 0x801DF5C4",
                               "list 0x801DF678", "list 0x801DF6A0", "list 0x801DF744"};

// Runs one controller against seven zones laid out along x. A test moves the character, runs a
// frame, then compares the calls logged with the slot numbers and ages read back from the
// controller's own record.
class ZoneStreamingTest : public test::SetPieceTest {
protected:
    ZoneStreamingTest() {
        // Zone z + 1 is centred at x = 1000 z with radius 100, zone 3 with radius 600.
        for (std::uint32_t z = 0; z < 7; z++) {
            const auto zone = game::StreamZone::element(rdram, game::kStreamZones, z);
            zone.set_centre(0, 1000.0f * static_cast<float>(z));
            zone.set_centre(1, 0.0f);
            zone.set_centre(2, 0.0f);
            zone.set_radius(z == 2 ? 600.0f : 100.0f);
        }
        // Shows up as the z of the object spawned in the set-up frame, (1516,251,31).
        recomp::store_f32(rdram, game::kStreamGateZ, 31.0f);
        recomp::store_f32(rdram, game::kStreamPanTargetZ, 900.0f);
        // The height of 10000 keeps the controller far from the character, so the zone tests never
        // start the arena approach; the approach test lowers it to 0 first.
        controller(kController, game::address_of::func_80069220, 0.0f, 10000.0f, 0.0f);
        character_at(0.0f, 0.0f, 0.0f);  // in zone 1
    }
    game::ZoneStreamer words() const { return game::ZoneStreamer(rdram, object(kController).address()); }
    std::vector<std::int32_t> zones() const { return {words().zones(0), words().zones(1), words().zones(2)}; }
    std::vector<std::int32_t> ages() const { return {words().ages(0), words().ages(1), words().ages(2)}; }
    // Takes the index from 0: in_zone(1) puts the character at x = 1000, the centre of zone 2,
    // runs one frame and returns what that frame called.
    Calls in_zone(std::uint32_t z) {
        character_at(1000.0f * static_cast<float>(z), 0.0f, 0.0f);
        return frame_calls(kController);
    }
};

// The order of the frames matters, since each expectation builds on the slots and ages left by the
// one before. Ages advance when an unloaded zone asks for a slot, not once a frame.
TEST_F(ZoneStreamingTest, TheSetUpLoadsZoneOneAndTheOldestSlotIsTakenOver) {
    EXPECT_EQ(frame_calls(kController),
              (Calls{"spawn 8 99 (1516,251,31) rot (0,225,0)", "rom 0x391A00 0x8020C820 0xE950", kLists[0]}));
    EXPECT_EQ(std::make_tuple(object(kController).state(), zones(), ages(), words().summoned()),
              std::make_tuple(1, std::vector<std::int32_t>{1, 0, 0}, std::vector<std::int32_t>{1, 0, 0}, -1));
    EXPECT_EQ(in_zone(1), Calls{kLists[1]});
    EXPECT_TRUE(in_zone(1).empty());  // a loaded zone changes nothing
    EXPECT_EQ(in_zone(2), Calls{kLists[2]});
    // Each of the two loads aged the slots once, from {1,0,0} over {2,1,1} to {3,2,2}. The
    // repeated frame in zone 2 added nothing, or slot 0 would stand at 4.
    EXPECT_EQ(std::make_pair(zones(), ages()), std::make_pair(std::vector<std::int32_t>{1, 2, 3}, std::vector<std::int32_t>{3, 2, 2}));
    // Slot 0 is the one of age 3, so its zone 1 is freed before zone 4 loads there. The taken slot
    // restarts at age 1 and the others go from 2 to 3.
    EXPECT_EQ(in_zone(3), (Calls{"free group 1", kLists[3]}));
    EXPECT_EQ(std::make_pair(zones(), ages()), std::make_pair(std::vector<std::int32_t>{4, 2, 3}, std::vector<std::int32_t>{1, 3, 3}));
    // Slots 1 and 2 both have age 3 here; the first of them gives way, so zone 2 is freed and zone
    // 3 ages to 4.
    EXPECT_EQ(in_zone(4), (Calls{"free group 2", kLists[4]}));
    EXPECT_EQ(ages(), (std::vector<std::int32_t>{2, 1, 4}));
    EXPECT_TRUE(in_zone(5).empty());  // no slot of age 3: only the ages advance ...
    EXPECT_EQ(ages(), (std::vector<std::int32_t>{3, 2, 5}));
    EXPECT_EQ(in_zone(5), (Calls{"free group 4", kLists[5]}));  // ... and the zone loads a frame later
    EXPECT_EQ(std::make_pair(zones(), ages()), std::make_pair(std::vector<std::int32_t>{6, 5, 3}, std::vector<std::int32_t>{1, 3, 6}));
    // The slot of zone 3 is past age 3: never taken again.
    in_zone(6);
    EXPECT_EQ(zones(), (std::vector<std::int32_t>{6, 7, 3}));
}

TEST_F(ZoneStreamingTest, TwoUnloadedZonesAtOnceLoadInZoneOrderInOneFrame) {
    // The set-up frame has to come first, so that zone 1 holds slot 0 and two slots are still
    // empty.
    run(kController);
    game::StreamZone::element(rdram, game::kStreamZones, 1).set_radius(600.0f);
    character_at(1500.0f, 0.0f, 0.0f);  // 500 from the centres of zones 2 and 3
    EXPECT_EQ(frame_calls(kController), (Calls{kLists[1], kLists[2]}));
    // The same ages as after two separate load frames: two loads in one frame advance the ages
    // twice.
    EXPECT_EQ(std::make_pair(zones(), ages()), std::make_pair(std::vector<std::int32_t>{1, 2, 3}, std::vector<std::int32_t>{3, 2, 2}));
}

// Follows the arena step from 1 to 4: wait for the character to stop, free the zones, pan for 90
// frames, summon one object, then stay quiet.
TEST_F(ZoneStreamingTest, TheApproachEndsTheStreamingAndPansTheCameraToTheArena) {
    run(kController);
    test::g_set_flags = {53};
    object(kController).set_pos(1, 0.0f);
    character_at(1000.0f, 0.0f, 0.0f);
    game::StreamZone::element(rdram, game::kStreamZones, 1).set_radius(1500.0f);  // in zone 2 ...
    // The character is now 300 units from the controller in x. Zone 2 is not loaded and contains
    // the character, so a missing list entry in the next frame shows that streaming is off.
    object(kController).set_pos(0, 700.0f);  // ... and within 500 units: no streaming any more
    EXPECT_EQ(frame_calls(kController), Calls{"stop character"});
    EXPECT_EQ(words().arena_step(), 1);
    const game::CameraState camera(rdram, game::kCameraState);
    for (std::uint32_t i = 0; i < 3; i++) {
        camera.set_eye(i, 5.0f);
        camera.set_target(i, 0.0f);
    }
    // Until the stop call answers 1, the controller repeats it each frame and stays in step 1.
    fakes.stop_answer = 1;
    Calls expected{"stop character"};
    // All seven groups are freed, although zone 1 is the only one this test has loaded.
    for (int group = 1; group <= 7; group++) expected.push_back("free group " + std::to_string(group));
    expected.emplace_back("music 48 0");
    EXPECT_EQ(frame_calls(kController), expected);
    EXPECT_EQ(std::make_pair(words().arena_step(), words().pan_frames()), std::make_pair(2, 90));
    // The step is checked before each run, so it must still be 2 ahead of the 90th frame and turn
    // 3 in that frame, not one early or late.
    for (int frame = 0; frame < 90; frame++) {
        EXPECT_EQ(words().arena_step(), 2);
        run(kController);
    }
    EXPECT_EQ(words().arena_step(), 3);
    EXPECT_EQ(camera.frozen(), 1);
    // The target started at 0 on each axis, so over 90 frames it moves by 5 a frame in y and 10 in
    // z on average. The tolerance leaves room for rounding in the sum.
    EXPECT_NEAR(camera.target(0), 1801.0f, 0.05f);
    EXPECT_NEAR(camera.target(1), 450.0f, 0.05f);
    EXPECT_NEAR(camera.target(2), 900.0f, 0.05f);
    EXPECT_EQ(camera.eye(0), 5.0f);  // only the target moved
    // The slot number the faked spawn hands back, which the controller must keep as its summoned
    // object. The spawn takes the controller's x and z, 700 and 0.
    fakes.next_slot = 120;
    EXPECT_EQ(frame_calls(kController), Calls{"spawn 2 443 (700,-200,0)"});
    EXPECT_EQ(std::make_tuple(words().arena_step(), words().summoned()), std::make_tuple(4, 120));
    EXPECT_TRUE(frame_calls(kController).empty());
}

}  // namespace zone_streaming_test
}  // namespace
