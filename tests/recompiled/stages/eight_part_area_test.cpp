// The eight-part area controller: its set-up, the zone entries that follow the camera's height,
// the light colours by height, the looping sound at the height -10, and the part callbacks' states.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/stages/stage_controller_fixture.hpp"

namespace {
namespace eight_part_area_test {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kController = 30, kPart = 40;

// The controller picks a zone from the height of the camera's eye, so most tests set that height,
// run a frame and read the log and the controller's words. The part tests put a single part
// callback in slot 40 and move the character instead. Zone tops of -2000 and -1000 put -2500 in
// zone 11, -1500 in zone 12 and -600 in zone 13.
class EightPartAreaTest : public test::StageControllerTest {
protected:
    EightPartAreaTest() {
        recomp::store_f32(rdram, game::kZoneElevenTop, -2000.0f);
        recomp::store_f32(rdram, game::kZoneTwelveTop, -1000.0f);
        recomp::store_f32(rdram, game::kZoneFourteenTop, 1000.0f);
        recomp::store_f32(rdram, game::kZoneElevenY, -3000.0f);
        recomp::store_f64(rdram, game::kAreaLightBase, 100.0);
        recomp::store_f64(rdram, game::kAreaDegreesToRadians, 3.14159265358979323846 / 180.0);
        actor(kController, game::address_of::func_8006B9AC);
    }
    void eye_at(float y) const { camera().set_eye(1, y); }
    game::AreaController words() const { return game::AreaController(rdram, object(kController).address()); }
    // The six bytes are two colour triples, one after the other.
    std::vector<int> lights() const {
        std::vector<int> out;
        for (std::uint32_t i = 0; i < 6; i++) out.push_back(recomp::load_u8(rdram, game::kLightColourTriples + i));
        return out;
    }
};

TEST_F(EightPartAreaTest, SetUpSpawnsThePartsTheGuardAndTheZoneObjectAndMirrorsTheFlags) {
    test::g_set_flags = {35, 64};
    eye_at(-600.0f);  // zone 13, below the drifting band
    run(kController);
    // Reading the log empties it, so one copy is kept and filtered several times.
    const Calls calls = this->calls();
    const Calls parts = matching(calls, "spawn-bare 8 460");
    ASSERT_EQ(parts.size(), 8u);
    EXPECT_EQ(parts[0], "spawn-bare 8 460 (-4489,-1999,-52)");
    EXPECT_EQ(parts[7].substr(0, 27), "spawn-bare 8 460 (4643,1442");
    EXPECT_EQ(object(100).callback(), game::address_of::func_8006ACC0);
    EXPECT_EQ(object(107).callback(), game::address_of::func_8006B738);
    EXPECT_EQ(matching(calls, "sound"), Calls{"sound 229 5"});
    EXPECT_EQ(matching(calls, "spawn 1 50").size(), 1u);  // flag 50 clear: the guard, no reward
    EXPECT_EQ(matching(calls, "spawn 6 388"), Calls{"spawn 6 388 (200,-1000,-200)"});
    // Flag 35 is mirrored in bit 0 and flag 64 in bit 2, which gives 0x1 + 0x4 = 0x5.
    EXPECT_EQ(recomp::load_u16(rdram, game::kFlagMirrorBits), 0x5);
    EXPECT_EQ(std::make_tuple(object(kController).state(), words().entry_zones(0), words().entry_zones(1)),
              std::make_tuple(1, 13, 0));
    // A zone object's group is its zone number, so the controller can later remove it by freeing
    // that group.
    EXPECT_EQ(object(words().entry_slots(0)).group(), 13);
    EXPECT_EQ(lights(), (std::vector<int>{160, 160, 160, 60, 60, 60}));
}

TEST_F(EightPartAreaTest, RisingThroughZonesKeepsTheTwoLatestZoneObjects) {
    // State 1 skips the set-up, so both entries start out as 0, which means empty.
    object(kController).set_state(1);
    struct Step {
        float eye;
        Calls zone_calls;
        int entry1, entry2;
    };
    // Zones 11 and 12 fill the two entries. Zone 13 then frees the object of zone 11 and takes
    // over its entry, while zone 12 stays. Staying at the same height makes no further calls.
    const Step steps[] = {
        {-2500.0f, {"spawn 6 388 (-300,-3000,500)"}, 11, 0},
        {-1500.0f, {"spawn 6 388 (-500,-2500,-600)"}, 11, 12},
        {-600.0f, {"free group 11", "spawn 6 388 (200,-1000,-200)"}, 13, 12},
        {-600.0f, {}, 13, 12},
    };
    for (const Step& s : steps) {
        eye_at(s.eye);
        run(kController);
        const Calls calls = this->calls();
        Calls zone = matching(calls, "spawn 6 388");
        const Calls freed = matching(calls, "free group");
        // The frees are put in front of the spawns, so the expected lists have a fixed order
        // whatever the order in the log.
        zone.insert(zone.begin(), freed.begin(), freed.end());
        EXPECT_EQ(zone, s.zone_calls) << s.eye;
        EXPECT_EQ(std::make_tuple(words().entry_zones(0), words().entry_zones(1)), std::make_tuple(s.entry1, s.entry2)) << s.eye;
    }
    // Entries of zones 12 and 14 around zone 13 are both left alone.
    words().set_entry_zones(0, 14);
    // The eye is still in zone 13, which neither entry holds now. Both entries are taken, though,
    // so nothing is spawned for it.
    object(words().entry_slots(0)).set_type(388);
    run(kController);
    EXPECT_TRUE(matching(calls(), "spawn 6 388").empty());
    // A zone object that is gone empties its entry: it is spawned again the next frame.
    object(words().entry_slots(1)).set_in_use(0);
    run(kController);
    EXPECT_EQ(words().entry_zones(1), 0);
    run(kController);
    EXPECT_EQ(matching(calls(), "spawn 6 388").size(), 1u);
}

TEST_F(EightPartAreaTest, LightColoursFollowTheHeight) {
    object(kController).set_state(1);
    // The colours are fixed up to -241, and -240 is the first height of the changing band, where
    // red and green equal the stored base of 100. From -200 to -150 the first triple gains 75, 75
    // and 50, the second 50 throughout: 160 + 75 = 235 and 100 + 50 = 150.
    const std::tuple<float, std::vector<int>> cases[] = {
        {-241.0f, {160, 160, 160, 60, 60, 60}},
        {-240.0f, {100, 100, 160, 60, 60, 60}},
        {-200.0f, {160, 160, 200, 100, 100, 100}},
        {-150.0f, {235, 235, 250, 150, 150, 150}},
        {500.0f, {235, 235, 250, 150, 150, 150}},
    };
    for (const auto& [eye, expected] : cases) {
        eye_at(eye);
        run(kController);
        EXPECT_EQ(lights(), expected) << eye;
    }
}

TEST_F(EightPartAreaTest, TheLoopingSoundStopsAboveMinusTenAndStartsAtOrBelowIt) {
    object(kController).set_state(1);
    eye_at(-50.0f);
    run(kController);
    EXPECT_EQ(matching(calls(), "sound"), Calls{"sound 1 4"});
    // -10 itself still belongs to the sounding side, so the state does not change here.
    eye_at(-10.0f);
    run(kController);
    EXPECT_EQ(object(kController).state(), 1);
    eye_at(-9.0f);
    run(kController);
    EXPECT_EQ(object(kController).state(), 2);
    // The log covers the frames at -10 and at -9, so the sound was stopped once, on the channel 5
    // that it was started on.
    EXPECT_EQ(matching(calls(), "stop channel"), Calls{"stop channel 5"});
    eye_at(-10.0f);
    run(kController);
    EXPECT_EQ(object(kController).state(), 1);
    EXPECT_EQ(matching(calls(), "sound"), Calls{"sound 229 5"});
    // The counter advances in both states, once for each of the four frames.
    EXPECT_EQ(words().frame_counter(), 4);
}

TEST_F(EightPartAreaTest, APartSpawnsItsListOnItsSecondCallAndAgainWhenTheCharacterComesBack) {
    const auto part = actor(kPart, game::address_of::func_8006ACC0);
    character().set_pos(0, 100.0f);  // near
    run(kPart);
    EXPECT_TRUE(calls().empty());
    run(kPart);
    const Calls spawned = calls();
    // The nine calls are the freeing of group 2 first, the part's list last and seven others
    // between them.
    EXPECT_EQ(spawned.size(), 9u);
    EXPECT_EQ(spawned.front(), "free group 2");
    EXPECT_EQ(spawned.back(), "list 0x801DA7E4");
    EXPECT_EQ(recomp::load_u16(rdram, game::kActivePartNumber), 1);
    // The limit is 1200: 1199 keeps state 2, while 1200 moves to state 3, which waits however far
    // the character goes. Coming back to 1199 re-arms the part with state 0, and the following
    // call makes it state 1, ready to spawn again.
    const std::tuple<float, int> steps[] = {{1199.0f, 2}, {1200.0f, 3}, {5000.0f, 3}, {1199.0f, 0}, {1199.0f, 1}};
    for (const auto& [x, state] : steps) {
        character().set_pos(0, x);
        run(kPart);
        EXPECT_EQ(part.state(), state) << x;
    }
    run(kPart);
    EXPECT_EQ(matching(calls(), "list"), Calls{"list 0x801DA7E4"});
    // Without a character in its slot the distance is 0: the part re-arms.
    part.set_state(3);
    character().set_in_use(0);
    run(kPart);
    EXPECT_EQ(part.state(), 0);
}

TEST_F(EightPartAreaTest, PartEightPlacesTheRewardOnceTheLastType94ObjectIsGone) {
    const auto part = actor(kPart, game::address_of::func_8006B738);
    part.set_state(2);
    // Starting in state 2 skips the spawning call that records the active part, so the number is
    // stored by hand.
    recomp::store_u16(rdram, game::kActivePartNumber, 8);
    const auto guard = place(60, 94, 0.0f, 0.0f, 0.0f);
    guard.set_group(8);
    // 2000 is beyond the limit, so the part leaves state 2 in this frame whether or not the reward
    // is placed.
    character().set_pos(0, 2000.0f);
    run(kPart);
    EXPECT_EQ(part.state(), 3);
    EXPECT_TRUE(matching(calls(), "spawn").empty());
    part.set_state(2);
    guard.set_in_use(0);
    run(kPart);
    const Calls calls = this->calls();
    EXPECT_EQ(matching(calls, "music"), Calls{"music 55 1"});
    ASSERT_EQ(matching(calls, "spawn 8 129").size(), 1u);
    // The reward carries 64, the flag it stands for, and its mirror bit 0x4 is set as soon as it
    // is placed.
    EXPECT_EQ(object(100).placement_word(), 64);
    EXPECT_EQ(recomp::load_u16(rdram, game::kFlagMirrorBits), 0x4);
    // State 2 is restored and the group is still empty, so the mirror bit is what prevents another
    // reward.
    part.set_state(2);
    run(kPart);
    EXPECT_TRUE(matching(this->calls(), "spawn").empty());  // mirrored: no second reward
}

TEST_F(EightPartAreaTest, PartThreePlacesTheSwitchOfTheFirstClearFlag) {
    const auto part = actor(kPart, game::address_of::func_8006AF54);
    // State 1 makes the next call the one that spawns.
    part.set_state(1);
    test::g_set_flags = {35};
    run(kPart);
    const Calls spawned = matching(calls(), "spawn 8 99");
    ASSERT_EQ(spawned.size(), 1u);
    // With flag 35 set the first switch is passed over, so the object gets number 2. Once 35, 64
    // and 59 are all set there is no switch left to place.
    EXPECT_EQ(object(100).vars(0), 2u);
    EXPECT_EQ(object(100).group(), 3);
    part.set_state(1);
    test::g_set_flags = {35, 64, 59};
    run(kPart);
    EXPECT_TRUE(matching(calls(), "spawn 8 99").empty());
}

}  // namespace eight_part_area_test
}  // namespace
