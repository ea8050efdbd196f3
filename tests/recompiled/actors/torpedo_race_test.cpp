// The race torpedo: its states, the path follower's steps, its sound and puffs.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port_hooks/cheat_hooks.hpp"
#include "port_hooks/game_hooks.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "support/game_fakes.hpp"

namespace {
namespace torpedo_race_test {

using Calls = std::vector<std::string>;

// The last sphere sweep's radius and displacement; the fake lets the torpedo move freely.
float g_radius = 0.0f;
float g_move[3] = {};
// Returned by the hook policy's function when it is called, so a test changes the flags by writing
// here and does not install the policy again.
std::uint32_t g_cheats = 0;

constexpr std::uint32_t kSlot = 50;
constexpr std::uint32_t kPaths = 0x80300000;  // path p's waypoints at kPaths + p * 0x100

// Fixture for the torpedo in slot 50. Path pointers, waypoints and scale factors are written to
// memory, and the collision sweep is replaced by one that never hits, so every position follows
// from the waypoints alone. Tests run whole frames or call the path follower directly.
class TorpedoRaceTest : public test::SceneTest {
protected:
    // A member, so the replacement lasts for the life of the fixture. The function captures
    // nothing and therefore leaves what it saw in the globals above.
    test::GameOverrides sweep{
        {"func_800180F0",
         [](std::uint8_t* rdram, RegisterContext* c) {
             // The arguments must be unpacked in the routine's own order and types: two words,
             // then seven floats.
             const auto [record, stage, radius, x, y, z, dx, dy, dz] =
                 recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float, float>(rdram, c);
             g_radius = radius;
             g_move[0] = dx;
             g_move[1] = dy;
             g_move[2] = dz;
             const game::CollisionResult r(rdram, record);
             // Reports the start plus the whole displacement, as if nothing were in the way.
             r.set_position(0, x + dx);
             r.set_position(1, y + dy);
             r.set_position(2, z + dz);
         }}};

    TorpedoRaceTest() {
        fakes.install({test::Routine::kPlaySoundFollowing});
        g_cheats = 0;
        zentorik::game_hooks::install_hook_policy({.cheat_flags = [] { return g_cheats; }});
        // The settings' state belongs to the process, so it is cleared before a test as well as
        // after it.
        zentorik::cheats::reset();
        constexpr double kPi = 3.14159265358979323846;
        // Each pair holds pi and then 180, 8 bytes on, from which the code turns degrees into
        // radians.
        for (const std::uint32_t factors : {game::kTorpedoRadians, game::kTorpedoPuffRadians}) {
            recomp::store_f64(rdram, factors, kPi);
            recomp::store_f64(rdram, factors + 8, 180.0);
        }
        // Half of the remaining angle is turned each frame, so 90 degrees toward 0 becomes 45.
        recomp::store_f64(rdram, game::kTorpedoTurnFraction, 0.5);
        recomp::store_f64(rdram, game::kTorpedoPuffScale, 0.5);
        recomp::store_f64(rdram, game::kTorpedoPuffGrowth, 2.0);
        for (std::uint32_t p = 0; p < game::kTorpedoPaths.count(); p++) {
            recomp::store_u32(rdram, game::kTorpedoPaths + 4 * p, kPaths + 0x100 * p);
        }
        game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, 109).set_scale(1.5f);
        // Record 11 is one past the torpedo's first entry, 10. Its size of 2 times the type's
        // scale of 1.5 gives the sweep's radius of 3.
        pool_record(11).set_contact_size(0, 2.0f);
        // The current character (0) is the object in slot 0.
        place(0, 1, 0.0f, 0.0f, 0.0f);
        // Makes the object in slot 0 the one that the race checks before it starts.
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(0);
    }
    ~TorpedoRaceTest() override {
        zentorik::cheats::reset();
        // The policy is process-wide too; an empty one keeps later tests from reading this test's
        // flags.
        zentorik::game_hooks::install_hook_policy({});
    }

    // Waypoint i of path p.
    void waypoint(std::uint32_t p, std::uint32_t i, float x, float y, float z, std::int16_t frames) const {
        const game::TorpedoWaypoint w(rdram, kPaths + 0x100 * p + game::TorpedoWaypoint::kSize * i);
        w.set_pos(0, x);
        w.set_pos(1, y);
        w.set_pos(2, z);
        w.set_frames(frames);
    }
    // Puts the torpedo at the start of its states on the given path. The object's scale of 2
    // differs from the type's 1.5 on purpose of the radius check: a sweep using the object's scale
    // would give 4, not 3.
    game::GameObject torpedo(std::int32_t path) const {
        const auto o = place(kSlot, 109, 0.0f, 0.0f, 0.0f);
        o.set_callback(game::address_of::func_80031254);
        o.set_state(0);
        o.set_first_entry(10);
        o.set_root_count(3);
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, 2.0f);
        words().set_path(path);
        return o;
    }
    game::TorpedoWords words() const { return game::TorpedoWords(rdram, object(kSlot).address()); }
    // Runs one step of the path follower without the state machine; it returns 1 when it meets the
    // end of the path and 0 otherwise.
    std::int32_t follow() { return recomp::call<std::int32_t>(rdram, &ctx, func_80030F64, object(kSlot).address()); }
};

TEST_F(TorpedoRaceTest, FollowerTeleportsToTheFirstWaypointThenStepsTowardEachNext) {
    waypoint(3, 0, 100.0f, 10.0f, 200.0f, 90);
    waypoint(3, 1, 100.0f, 10.0f, 240.0f, 4);  // 40 ahead along +z and 20 up (it aims 20 above), in 4 frames
    waypoint(3, 2, 0.0f, 0.0f, 0.0f, 0);
    const auto o = torpedo(3);
    const auto w = words();
    w.set_next_waypoint(0);
    // With one frame left, the next step counts down to the waypoint at once.
    w.set_frames_to_waypoint(1);
    pool_record(12).set_anim_rotation(2, 359.0f);

    EXPECT_EQ(follow(), 0);  // only placed: no turn, sweep or spin
    // The yaw of 90 is waypoint 0's frame field.
    EXPECT_EQ(std::make_tuple(o.pos(0), o.pos(1), o.pos(2), o.rotation(1)), std::make_tuple(100.0f, 10.0f, 200.0f, 90.0f));
    EXPECT_EQ(std::make_tuple(w.next_waypoint(), w.frames_to_waypoint()), std::make_tuple(1, 1));
    EXPECT_EQ(pool_record(12).anim_rotation(2), 359.0f);

    EXPECT_EQ(follow(), 0);
    // Horizontal speed is 40 / 4 = 10 and climb is (30 - 10) / 4 = 5, since the aim is 20 above
    // the waypoint's 10.
    EXPECT_EQ(std::make_tuple(w.heading(), w.speed(), w.climb(), w.frames_to_waypoint()), std::make_tuple(0.0f, 10.0f, 5.0f, 4));
    EXPECT_EQ(o.rotation(1), 45.0f);  // half the way from 90 toward 0
    EXPECT_EQ(g_radius, 3.0f);        // contact size 2 at the type's scale 1.5
    // The step follows the yaw just turned to 45, not the heading of 0, so part of it goes
    // sideways.
    EXPECT_NEAR(g_move[0], 10.0f * std::sin(3.14159265f / 4.0f), 1e-4);
    EXPECT_EQ(g_move[1], 5.0f);
    EXPECT_NEAR(o.pos(2), 200.0f + 10.0f * std::cos(3.14159265f / 4.0f), 1e-3);
    EXPECT_EQ(pool_record(12).anim_rotation(2), 9.0f);  // spun by the speed, wrapped

    // These use up the count from 4 to 1; the next step reaches the marker.
    for (int k = 0; k < 3; k++) EXPECT_EQ(follow(), 0);
    EXPECT_EQ(follow(), 1);  // the end marker, with the step still taken at the old speeds
    EXPECT_EQ(w.speed(), 10.0f);
}

TEST_F(TorpedoRaceTest, FirstRunEndsFacingTheCameraOnTheNextPathAndTheRaceWaitsForTheCharacter) {
    waypoint(2, 0, 5.0f, 0.0f, 5.0f, 0);
    waypoint(2, 1, 0.0f, 0.0f, 0.0f, 0);  // a path whose second waypoint ends it
    const auto o = torpedo(2);
    game::CameraState(rdram, game::kCameraState).set_heading(123.0f);
    std::vector<std::int32_t> states;
    for (int k = 0; k < 5; k++) {
        run(kSlot);
        states.push_back(o.state());
    }
    // The first frame enters state 10, the second places the torpedo on waypoint 0, and the third
    // meets the end marker and moves on to 18.
    EXPECT_EQ(states, (std::vector<std::int32_t>{10, 10, 18, 18, 18}));
    // Ending the run sets up the next one: path 2 + 1, waypoint 0, one frame to go, so the
    // follower will place the torpedo on its first step.
    EXPECT_EQ(std::make_tuple(words().path(), words().next_waypoint(), words().frames_to_waypoint(), o.rotation(1)),
              std::make_tuple(3, 0, 1, 123.0f));

    o.set_state(20);
    const game::PlayerObject character(rdram, object(0).address());
    // While this is 1 the race does not start, and the torpedo stays in 20.
    character.set_form_started(1);
    run(kSlot);
    EXPECT_EQ(o.state(), 20);
    character.set_form_started(0);
    run(kSlot);
    EXPECT_EQ(o.state(), 25);

    waypoint(3, 0, 1.0f, 2.0f, 3.0f, 0);
    waypoint(3, 1, 0.0f, 0.0f, 0.0f, 0);
    // Again one frame to place the torpedo and one to meet the end, which leads to state 30.
    run(kSlot);
    run(kSlot);
    EXPECT_EQ(o.state(), 30);
    pool_record(11).set_anim_rotation(2, 358.0f);
    run(kSlot);
    // State 30 spins record 11 by 3 degrees a frame: 358 + 3 = 361, wrapped to 1.
    EXPECT_EQ(pool_record(11).anim_rotation(2), 1.0f);
}

TEST_F(TorpedoRaceTest, SoundEveryHundredTwentyFramesFromTheFirstAndPuffsEveryEighth) {
    const auto o = torpedo(0);
    o.set_state(18);
    // Yaw and camera heading agree at 0, so the torpedo keeps facing +z and the puff's place
    // behind it is plain to work out.
    o.set_rotation(1, 0.0f);
    game::CameraState(rdram, game::kCameraState).set_heading(0.0f);
    std::vector<int> sounds, puffs;
    // 241 frames, so that the third sound on frame 240 is still included.
    for (int frame = 0; frame < 241; frame++) {
        run(kSlot);
        for (const auto& call : calls()) {
            if (call == "sound 84 3 at 50") sounds.push_back(frame);
            if (call.rfind("spawn 6 416", 0) == 0) puffs.push_back(frame);
        }
    }
    EXPECT_EQ(sounds, (std::vector<int>{0, 120, 240}));
    // One puff each 8 frames: 241 / 8 gives 30 whole periods, the last on frame 239.
    ASSERT_EQ(puffs.size(), 30u);
    EXPECT_EQ(std::make_tuple(puffs[0], puffs[1]), std::make_tuple(7, 15));  // counter reaching 8, 16
    const auto puff = object(100);
    EXPECT_EQ(std::make_tuple(puff.callback(), puff.state(), puff.colour(3), puff.vars(0), puff.scale(1)),
              std::make_tuple(game::address_of::func_80030D7C, 0, 254, 30u, 1.0f));
    EXPECT_NE(puff.flags() & game::objects::kNeverCulled, 0u);
    EXPECT_NEAR(puff.pos(2), -50.0f, 1e-3);  // behind the torpedo heading +z, 28 up
    EXPECT_EQ(puff.pos(1), 28.0f);
}

TEST_F(TorpedoRaceTest, PuffRisesAndFadesFor29FramesAndIsFreedOnTheThirtieth) {
    const auto p = place(60, 416, 0.0f, 0.0f, 0.0f);
    p.set_callback(game::address_of::func_80030D7C);
    p.set_colour(3, 254);
    p.set_vars(0, 30);
    p.set_scale(0, 1.0f);
    int frames = 0;
    // The cap of 100 ends the loop if the puff is never freed.
    while (p.in_use() == 1 && frames < 100) {
        run(60);
        frames++;
    }
    EXPECT_EQ(frames, 30);
    // The 29 frames before the freeing each take 5 off the alpha and add 2 to the height: 254 -
    // 145 = 109 and 29 * 2 = 58.
    EXPECT_EQ(std::make_tuple(p.colour(3), p.pos(1)), std::make_tuple(109, 58.0f));
    EXPECT_EQ(p.scale(2), 536870912.0f);  // 2 to the 29th
}

TEST_F(TorpedoRaceTest, FirstRaceSettingReadsPathOneForPathsFourAndSevenAndKeepsTheIndex) {
    // Each path starts at an x that names it, so the torpedo's position tells which path was
    // really read.
    waypoint(1, 0, 11.0f, 0.0f, 0.0f, 0);
    waypoint(4, 0, 44.0f, 0.0f, 0.0f, 0);
    waypoint(7, 0, 77.0f, 0.0f, 0.0f, 0);
    struct Case {
        std::uint32_t cheats;
        std::int32_t path;
        float x;
    };
    for (const Case c : {Case{0, 4, 44.0f}, Case{zentorik::cheats::kFirstRaceTorpedo, 4, 11.0f},
                         Case{zentorik::cheats::kFirstRaceTorpedo, 7, 11.0f}}) {
        SCOPED_TRACE(c.path);
        g_cheats = c.cheats;
        const auto o = torpedo(c.path);
        // State 20 lets the same frame pass the hook and start the race, since the character is
        // ready.
        o.set_state(20);
        run(kSlot);  // the race-state hook arms the override at 24 and below
        EXPECT_EQ(o.state(), 25);
        // Makes the next frame place the torpedo on waypoint 0, which shows the path in use.
        words().set_next_waypoint(0);
        words().set_frames_to_waypoint(1);
        run(kSlot);
        // The override changes where the waypoints are read from, while the path word keeps 4 or
        // 7.
        EXPECT_EQ(std::make_tuple(o.pos(0), words().path()), std::make_tuple(c.x, c.path));
    }
}

TEST_F(TorpedoRaceTest, PathIndexStopsAtTheTablesLastPathAndDamagedPathsLeaveTheTorpedoWaiting) {
    const std::int32_t last = static_cast<std::int32_t>(game::kTorpedoPaths.count()) - 1;
    waypoint(static_cast<std::uint32_t>(last), 0, 1.0f, 1.0f, 1.0f, 0);
    waypoint(static_cast<std::uint32_t>(last), 1, 0.0f, 0.0f, 0.0f, 0);
    const auto o = torpedo(last);
    ::testing::internal::CaptureStderr();
    for (int k = 0; k < 3; k++) run(kSlot);
    // The end of a run normally adds one to the path; on the last path the index stays, so it
    // never points past the table.
    EXPECT_EQ(std::make_tuple(o.state(), words().path()), std::make_tuple(18, last));

    // A path word naming memory outside the console's, and an index outside the table.
    recomp::store_u32(rdram, game::kTorpedoPaths + 4 * 5, 0x80800000);
    // One index with a bad pointer and one just outside each end of the table.
    for (const std::int32_t path : {5, last + 1, -1}) {
        SCOPED_TRACE(path);
        const auto again = torpedo(path);
        again.set_pos(0, 9.0f);
        for (int k = 0; k < 3; k++) run(kSlot);
        // The torpedo keeps its place at 9 and its counters, so it waits in state 10 and does not
        // move on or skip the path.
        EXPECT_EQ(std::make_tuple(again.state(), again.pos(0), words().next_waypoint(), words().frames_to_waypoint()),
                  std::make_tuple(10, 9.0f, 0, 1));
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("outside the path table"), std::string::npos);
    EXPECT_NE(errors.find("outside the game's memory"), std::string::npos);
}

}  // namespace torpedo_race_test
}  // namespace
