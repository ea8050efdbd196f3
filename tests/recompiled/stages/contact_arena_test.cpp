// The contact arena's controller and its zone spawners.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/stages/set_piece_fixture.hpp"

namespace {
namespace contact_arena_test {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kController = 30, kSpawner = 40;

// The controller and the spawners take their positions and limits from rdram, so the fixture
// writes these before a test runs. Tests then set the character's position and the contact word,
// run one frame at a time, and compare the logged calls and the object words.
class ContactArenaTest : public test::SetPieceTest {
protected:
    ContactArenaTest() {
        // The three depths differ so that the last coordinate of a logged door spawn tells which
        // entry was read.
        const float gate_z[3] = {10.0f, 20.0f, 30.0f};
        for (std::uint32_t i = 0; i < 3; i++) recomp::store_f32(rdram, game::kArenaGateZ + 4 * i, gate_z[i]);
        recomp::store_f32(rdram, game::kFirstZoneFarZ, -1000.0f);
        recomp::store_f32(rdram, game::kFirstZoneSpawnX, -700.0f);
        recomp::store_f32(rdram, game::kFirstZoneSpawnZ, -600.0f);
        recomp::store_f32(rdram, game::kSecondZoneFarZ, 400.0f);
        recomp::store_f32(rdram, game::kSecondZoneSpawnX, 100.0f);
        recomp::store_f32(rdram, game::kSecondZoneSpawnZ, 200.0f);
        recomp::store_f32(rdram, game::kThirdZoneSpawnX, 900.0f);
        // A zero in the contact word counts as a contact, so the list has to be emptied
        // explicitly.
        touch(false);
    }

    game::ArenaController arena() const { return game::ArenaController(rdram, object(kController).address()); }
    game::ZoneSpawner zone(std::uint32_t slot) const { return game::ZoneSpawner(rdram, object(slot).address()); }
    void touch(bool touching) const {
        // Each slot has seven 16-bit words, so the list of slot 30 starts 2 x 7 x 30 = 420 bytes
        // in. 0xFFFF as the first word means no contact.
        recomp::store_u16(rdram, game::kContactLists + 2 * 7 * kController, touching ? 0 : 0xFFFF);
    }
    // A controller past its set-up with the third spawner in slot 104.
    void running_controller() {
        // Starting in state 1 skips the set-up, which would otherwise record the third spawner's
        // slot, so it is filled in by hand. The controller switches that spawner off and on when
        // the arena starts and resets.
        controller(kController, game::address_of::func_800655D0, 0.0f, 0.0f, 0.0f).set_state(1);
        arena().set_third_spawner(104);
        place(104, 450, 0.0f, 0.0f, 0.0f);
    }
};

TEST_F(ContactArenaTest, TheSetUpPlacesTheDoorsByTheFlagsAndStartsThreeZoneSpawners) {
    struct Case {
        std::set<std::uint32_t> flags;
        bool stage_bit;
        Calls doors;
    };
    // With no flags the stage bit picks the gate's depth, 30 when clear and 20 when set. With flag
    // 40 the gate is at depth 10 and comes last, and the extra door at (2533,371,1000) appears as
    // long as flag 26 is clear.
    const Case cases[] = {
        {{}, false, {"spawn 8 98 (-1476,92,30)", "spawn 8 98 (-1194,121,972)"}},
        {{}, true, {"spawn 8 98 (-1476,92,20)", "spawn 8 98 (-1194,121,972)"}},
        {{40}, true, {"spawn 8 98 (2533,371,1000) rot (0,180,0)", "spawn 8 98 (-1194,121,972)", "spawn 8 98 (-1476,92,10)"}},
        {{40, 26}, false, {"spawn 8 98 (-1194,121,972)", "spawn 8 98 (-1476,92,10)"}},
    };
    for (const Case& c : cases) {
        test::g_set_flags = c.flags;
        // Slots are handed out from 100 again in each case, so the doors take 100 onwards and the
        // spawners follow them: 102 to 104 after two doors, 103 to 105 after three.
        fakes.next_slot = 100;
        game::PlayState(rdram, game::kPlayState).set_stage(3);
        // The saved values are 16-bit words indexed by stage. 0x7FFF sets every bit except the top
        // one, so a test of a wrong bit would pick the wrong gate.
        recomp::store_u16(rdram, game::kPlayState + game::PlayState::kSavedValues + 2 * 3, c.stage_bit ? 0x8000 : 0x7FFF);
        const auto o = controller(kController, game::address_of::func_800655D0);
        o.set_state(0);
        Calls expected = c.doors;
        for (int i = 0; i < 3; i++) expected.emplace_back("spawn 8 450 (0,0,0)");
        EXPECT_EQ(frame_calls(kController), expected);
        EXPECT_EQ(o.state(), 1);
        const std::uint32_t doors = static_cast<std::uint32_t>(c.doors.size());
        std::vector<std::int32_t> words;
        for (std::uint32_t i = 0; i < doors; i++) words.push_back(static_cast<std::int32_t>(object(100 + i).vars(0)));
        if (c.flags.empty()) {
            EXPECT_EQ(words, (std::vector<std::int32_t>{c.stage_bit ? 4 : 0, 3}));
        } else {
            EXPECT_EQ(words.back(), 4);
        }
        EXPECT_EQ(object(100 + doors).callback(), game::address_of::func_80065C70);
        EXPECT_EQ(object(101 + doors).callback(), game::address_of::func_80065E7C);
        EXPECT_EQ(object(102 + doors).callback(), game::address_of::func_80066088);
        EXPECT_EQ(arena().third_spawner(), static_cast<std::int32_t>(102 + doors));
        EXPECT_EQ(zone(102 + doors).enabled(), 1);
        // The slots are emptied so that no object of this case is still in use in the next one.
        for (std::uint32_t s = 100; s < 110; s++) object(s).set_in_use(0);
    }
}

TEST_F(ContactArenaTest, FortyNineContactFramesInAllStartTheArenaAndAStrayResetsIt) {
    running_controller();
    // The character stands above 400 and within 1000 units, so no frame here counts as straying.
    character_at(0.0f, 500.0f, 0.0f);
    game::PlayState(rdram, game::kPlayState).set_shots_meet_stage(1);
    for (int i = 0; i < 48; i++) {
        touch(true);
        run(kController);
        touch(false);
        run(kController);  // frames without contact keep the count
    }
    EXPECT_EQ(arena().counter(), 48);
    // Reading the log also empties it, so the next comparison sees the calls of the 49th contact
    // frame alone.
    calls();
    touch(true);
    run(kController);
    EXPECT_EQ(calls(), (Calls{"free group 1", "free group 2", "free group 3", "free group 4", "free group 5", "free group 6",
                              "stop music 0", "stop channel 0", "rom 0x354270 0x8020C820 0x14090",
                              "spawn 2 440 (0,900,0) rot (0,180,0)", "music 14 0"}));
    // One frame takes the counter from 48 to 50: the contact makes it 49, and starting the arena
    // adds one more.
    EXPECT_EQ(arena().counter(), 50);
    EXPECT_EQ(arena().arena_object(), 100);
    // Group 8 is what the later reset frees to remove the arena object.
    EXPECT_EQ(object(100).group(), 8);
    EXPECT_EQ(zone(104).enabled(), 0);
    EXPECT_EQ(game::PlayState(rdram, game::kPlayState).shots_meet_stage(), 0);
    EXPECT_EQ(recomp::load_u32(rdram, game::kRomLoadSize), 0x14090u);

    run(kController);  // the character is within 1000 units and above 400: the arena runs on
    EXPECT_EQ(arena().counter(), 50);
    character_at(0.0f, 390.0f, 0.0f);  // below 400: a reset, and the same frame's contact counts
    // The brightness and the frozen camera are set to values that the reset has to change, so that
    // its work can be seen.
    light(0).set_target_brightness(10.0f);
    game::CameraState(rdram, game::kCameraState).set_frozen(1);
    calls();
    run(kController);
    EXPECT_EQ(calls(), (Calls{"music 0 0", "free group 8"}));
    EXPECT_EQ(arena().counter(), 1);
    EXPECT_EQ(zone(104).enabled(), 1);
    EXPECT_EQ(light(0).target_brightness(), 255.0f);
    EXPECT_EQ(light(8).target_brightness(), 255.0f);
    EXPECT_EQ(game::CameraState(rdram, game::kCameraState).frozen(), 0);
    EXPECT_EQ(game::PlayState(rdram, game::kPlayState).shots_meet_stage(), 1);
}

TEST_F(ContactArenaTest, TheArenaIsClearedOnceItsObjectIsGoneAndAFailedSpawnClearsItAtOnce) {
    running_controller();
    character_at(0.0f, 500.0f, 0.0f);
    recomp::store_u16(rdram, game::kDebugSwitch, 0x0001);
    // At 48 a single contact frame is enough to start the arena.
    arena().set_counter(48);
    touch(true);
    run(kController);
    EXPECT_EQ(object(100).hit_points(), 1);  // the debug controls' arena object has one hit point
    object(100).set_in_use(0);
    run(kController);
    // The missing object moves the controller to state 2 and the counter from 50 to 51. The frame
    // after that changes the state alone.
    EXPECT_EQ(std::make_pair(object(kController).state(), arena().counter()), std::make_pair(2, 51));
    run(kController);
    EXPECT_EQ(std::make_pair(object(kController).state(), arena().counter()), std::make_pair(3, 51));

    object(kController).set_state(1);
    arena().set_counter(48);
    // With no arena object to wait for, one frame runs through the whole sequence: 49 for the
    // contact, 50 for the start and 51 for the clearing.
    fakes.spawn_slots = {-1};
    run(kController);
    EXPECT_EQ(std::make_pair(object(kController).state(), arena().counter()), std::make_pair(2, 51));
}

TEST_F(ContactArenaTest, AZoneSpawnerKeepsItsGroupWhileTheCharacterIsInItsBox) {
    const auto s = controller(kSpawner, game::address_of::func_80065C70);
    // -1 marks an empty member. A zero would name slot 0, so the words cannot be left at zero.
    for (std::uint32_t i = 0; i < 4; i++) zone(kSpawner).set_members(i, -1);
    character_at(-500.0f, 0.0f, -500.0f);
    EXPECT_EQ(frame_calls(kSpawner), Calls(4, "spawn 2 90 (-700,60,-600)"));
    // The inside word counts the frames spent in the box, 1 on entry and 2 on the next frame, and
    // goes back to 0 outside.
    EXPECT_EQ(zone(kSpawner).inside(0), 1);
    EXPECT_EQ(object(102).group(), 4);
    // The object's first word holds the bits of a float, not an integer.
    EXPECT_EQ(recomp::bits_float(object(102).vars(0)), 150.0f);
    EXPECT_TRUE(frame_calls(kSpawner).empty());
    EXPECT_EQ(zone(kSpawner).inside(0), 2);
    object(101).set_in_use(0);
    EXPECT_TRUE(frame_calls(kSpawner).empty());  // noticed first ...
    EXPECT_EQ(zone(kSpawner).members(1), -1);
    EXPECT_EQ(frame_calls(kSpawner), Calls{"spawn 2 90 (-700,60,-600)"});  // ... replaced on the next frame
    zone(kSpawner).set_members(3, 9999);  // a damaged word holds no object
    run(kSpawner);
    EXPECT_EQ(zone(kSpawner).members(3), -1);
    character_at(-300.0f, 0.0f, -500.0f);  // out of the box: the whole group goes, every frame
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(frame_calls(kSpawner), Calls{"free group 4"});
        EXPECT_EQ(zone(kSpawner).inside(0), 0);
        EXPECT_EQ(zone(kSpawner).members(0), -1);
    }
    static_cast<void>(s);
}

TEST_F(ContactArenaTest, TheThirdSpawnerSpawnsTwoAndStopsWhileDisabled) {
    controller(kSpawner, game::address_of::func_80066088);
    for (std::uint32_t i = 0; i < 2; i++) zone(kSpawner).set_members(i, -1);
    // The third spawner does nothing while its enabled word is 0, so the test has to set it.
    zone(kSpawner).set_enabled(1);
    character_at(0.0f, 300.0f, 800.0f);
    EXPECT_EQ(frame_calls(kSpawner), Calls(2, "spawn 2 90 (900,60,1224)"));
    // The index of the inside word follows the zone: 0 for the first, 1 for the second and 2 for
    // the third.
    EXPECT_EQ(zone(kSpawner).inside(2), 1);
    EXPECT_EQ(recomp::bits_float(object(101).vars(0)), 300.0f);
    zone(kSpawner).set_enabled(0);
    // The group is freed once, on the frame that finds the spawner disabled. Leaving the first
    // zone's box, in contrast, frees the group on every frame outside.
    EXPECT_EQ(frame_calls(kSpawner), Calls{"free group 6"});
    EXPECT_EQ(zone(kSpawner).members(0), -1);
    EXPECT_TRUE(frame_calls(kSpawner).empty());  // counter 0: nothing more while disabled

    // The second spawner runs in a slot of its own, and no enabled word is set for it.
    controller(kSpawner + 1, game::address_of::func_80065E7C);
    for (std::uint32_t i = 0; i < 4; i++) zone(kSpawner + 1).set_members(i, -1);
    character_at(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(frame_calls(kSpawner + 1), Calls(4, "spawn 2 90 (100,50,200)"));
    EXPECT_EQ(zone(kSpawner + 1).inside(1), 1);
}

}  // namespace contact_arena_test
}  // namespace
