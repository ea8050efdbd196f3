// The talking characters' states: the path each dialogue index leads to, the talk, what follows it,
// and the camera scene that spawns an object once its progress flag is clear.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors_records.hpp"
#include "recompiled/creatures/creature_tables_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kTalker = 40;

// Fixture for three talkers that share one layout of words and differ by behaviour routine and
// message table. A test picks the routine and a dialogue index, runs frames in slot 40, then
// compares the state, the index and the recorded calls.
class TalkingCharactersTest : public test::creature_tables::CreatureTest {
protected:
    // Every message entry gets its table's own group and its position as number, so a recorded
    // call names its source: "message 20 2 1" can only come from entry 2 of the first table.
    TalkingCharactersTest() {
        for (std::uint32_t i = 0; i < 9; i++) {
            const auto e = game::TalkerMessage::element(rdram, game::kFirstTalkerMessages, i);
            e.set_group(20);
            e.set_number(i);
        }
        for (std::uint32_t i = 0; i < 7; i++) {
            const auto e = game::TalkerMessage::element(rdram, game::kSecondTalkerMessages, i);
            e.set_group(21);
            e.set_number(i);
        }
        for (std::uint32_t i = 0; i < 6; i++) {
            const auto e = game::TalkerMessage::element(rdram, game::kThirdTalkerMessages, i);
            e.set_group(22);
            e.set_number(i);
        }
        // Camera and spawn values the first talker reads from data. They come back in the expected
        // glide (x 2000 at its start, 420 and 900 at its end) and as the spawn's z of 880.
        recomp::store_f32(rdram, game::kFirstTalkerEyeX, 2000.0f);
        recomp::store_f32(rdram, game::kFirstTalkerTarget, 420.0f);
        recomp::store_f32(rdram, game::kFirstTalkerTarget + 4, 900.0f);
        recomp::store_f32(rdram, game::kFirstTalkerSpawnZ, 880.0f);
    }
    // Builds the talker in the same slot on every call, so a second call in a test replaces the
    // first talker.
    game::GameObject talker(std::uint32_t behaviour, std::int32_t index) const {
        const auto o = creature(kTalker, behaviour, 0.0f, 0.0f, 0.0f);
        game::TalkerWords(rdram, o.address()).set_dialogue(index);
        return o;
    }
    // Read from memory at each call, because the talker's routine moves the index on by itself.
    std::int32_t index() const { return game::TalkerWords(rdram, object(kTalker).address()).dialogue(); }
};

TEST_F(TalkingCharactersTest, EachIndexLeadsToItsPath) {
    // The mirror bits and flag 26 are the two outside conditions that can close a path; state 1
    // means that no path was taken.
    struct Case {
        std::uint32_t behaviour;
        std::int32_t index;
        std::uint16_t mirror_bits;
        bool flag_26_set;
        std::int32_t state;
    };
    // The same index is listed with its condition open and closed where it has one: index 2 of the
    // first leads to 400 until flag 26 is set, and index 1 of the second leads to 400 until mirror
    // bit 0 is set. The last rows of each routine also try indices that lead nowhere.
    const Case cases[] = {
        {game::address_of::func_800478C0, 2, 0, false, 400},  {game::address_of::func_800478C0, 2, 0, true, 1},
        {game::address_of::func_800478C0, 0, 0, false, 450},  {game::address_of::func_800478C0, 8, 0, false, 450},
        {game::address_of::func_800478C0, 9, 0, false, 1},    {game::address_of::func_80047DB8, 1, 0, false, 400},
        {game::address_of::func_80047DB8, 1, 0x1, false, 1},  {game::address_of::func_80047DB8, 2, 0x3, false, 450},
        {game::address_of::func_80047DB8, 2, 0x4, false, 1},  {game::address_of::func_80047DB8, 4, 0x2, false, 1},
        {game::address_of::func_80047DB8, 5, 0, false, 450},  {game::address_of::func_80047DB8, 6, 0, false, 1},
        {game::address_of::func_800483BC, 6, 0, false, 400},  {game::address_of::func_800483BC, 5, 0, false, 450},
        {game::address_of::func_800483BC, 7, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.behaviour) + " index " + std::to_string(c.index));
        const auto o = talker(c.behaviour, c.index);
        // The bits and flags outlive a case, so both are written again before every run; otherwise
        // one row's condition would decide the next row's path.
        recomp::store_u16(rdram, game::kFlagMirrorBits, c.mirror_bits);
        test::g_set_flags.clear();
        if (c.flag_26_set) test::g_set_flags.insert(26);
        // The first frame sets the talker up and leaves it in state 1; the second reads the index
        // and picks the path.
        run(kTalker);
        run(kTalker);
        EXPECT_EQ(o.state(), c.state);
        EXPECT_EQ(prefixed(calls(), "keep out").size(), 2u);  // the push-out runs every frame
    }
    // Index 6 of the first moves on to 7 when bit 0 of the fourth stage's progress is set.
    recomp::store_u16(rdram, game::kStageProgressBits + 8, 1);
    talker(game::address_of::func_800478C0, 6);
    run(kTalker);
    run(kTalker);
    EXPECT_EQ(std::make_tuple(object(kTalker).state(), index()), std::make_tuple(450, 7));
}

TEST_F(TalkingCharactersTest, TheFirstTalksThenItsSceneGlidesSpawnsAndEnds) {
    const auto o = talker(game::address_of::func_800478C0, 2);
    character().set_pos(0, 30.0f);  // not within 30 yet
    // Four frames are enough to set up, choose the path and reach 401. The distance of 30 is
    // strict, so the talker waits there until the character is at 29.
    frames(kTalker, 4);
    EXPECT_EQ(std::make_tuple(o.state(), o.flags()), std::make_tuple(401, 0x10u));
    character().set_pos(0, 29.0f);
    run(kTalker);
    EXPECT_EQ(o.state(), 402);
    // Raised by hand so that the check for 0 in state 404 shows that the end of the talk clears
    // it. The scene raises it again in 405 and lowers it when it ends in 453.
    character().set_flags(0x4000);
    // Pages the faked message step hands out in turn; a page of 0 ends the talk, so it lasts two
    // steps.
    fakes.pages = {1, 0};
    calls();
    run(kTalker);
    run(kTalker);
    EXPECT_EQ(prefixed(calls(), "message"), (Calls{"message 20 2 1", "message 20 2 1"}));
    EXPECT_EQ(std::make_tuple(o.state(), character().flags()), std::make_tuple(404, 0u));
    run(kTalker);
    EXPECT_EQ(prefixed(calls(), "glide"), Calls{"glide (2000,390,989) to (2443,420,900) in 120"});
    EXPECT_EQ(std::make_tuple(o.state(), character().flags(), int{camera().frozen()}), std::make_tuple(405, 0x4000u, 1));

    test::g_set_flags = {26};  // the flag is set: the scene waits
    // 130 frames outlast the glide of 120, so it is the flag and not the camera that holds the
    // scene in 405.
    frames(kTalker, 130);
    EXPECT_EQ(o.state(), 405);
    test::g_set_flags.clear();
    fakes.spawn_slots = {-1};  // a full range: retried next frame
    run(kTalker);
    EXPECT_EQ(o.state(), 405);
    calls();
    run(kTalker);
    const Calls spawn = prefixed(calls(), "spawn");
    EXPECT_EQ(spawn, Calls{"spawn 8 129 (2443,471,880) rot (0,90,0)"});
    EXPECT_EQ(o.state(), 406);
    // The spawned object carries 26, the number of the flag that the scene waited on.
    EXPECT_EQ(object(100).placement_word(), 26);
    // The scene holds for 120 frames after the spawn, then gives back the character and the
    // camera.
    EXPECT_EQ(until_state_changes(kTalker), 120);
    EXPECT_EQ(std::make_tuple(o.state(), character().flags(), int{camera().frozen()}), std::make_tuple(453, 0u, 0));
}

TEST_F(TalkingCharactersTest, AfterTheTalkTheIndexMovesOnWhenTheCharacterWalksAway) {
    struct Case {
        std::uint32_t behaviour;
        // near_index is expected with the character 100 away, away_index with it 251 away.
        std::int32_t index, near_index, away_index;
    };
    // The first talker keeps its index while the character is near and moves it when the character
    // leaves (0 to 4, 6 to 7), and index 3 stays as it is. The second moves its index at once, 4
    // to 5 and 1 to 6, whatever the distance.
    const Case cases[] = {
        {game::address_of::func_800478C0, 0, 0, 4}, {game::address_of::func_800478C0, 6, 6, 7},
        {game::address_of::func_800478C0, 3, 3, 3}, {game::address_of::func_80047DB8, 4, 5, 5},
        {game::address_of::func_80047DB8, 1, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const auto o = talker(c.behaviour, c.index);
        // Starts right after the talk, so neither the setup frames nor the message steps have to
        // be played.
        o.set_state(453);
        character().set_pos(0, 100.0f);
        run(kTalker);
        EXPECT_EQ(std::make_tuple(o.state(), index()), std::make_tuple(453, c.near_index));
        character().set_pos(0, 251.0f);
        // The near frame may already have moved the index, as it does for the second talker, so
        // the away frame starts again from the case's own index.
        game::TalkerWords(rdram, o.address()).set_dialogue(c.index);
        run(kTalker);
        EXPECT_EQ(std::make_tuple(o.state(), index()), std::make_tuple(451, c.away_index));
    }
    // The first's index 6 switches off the gate's collision record.
    const auto gate = game::AreaState::element(rdram, game::kAreaStates, 20);
    EXPECT_EQ(recomp::load_u16(rdram, game::kPlatformSwitch) & 1, 0);
    // Ties the two names together: the switch is the halfword 8 bytes into area state 20, so
    // clearing it changes that area's record.
    EXPECT_EQ(gate.address() + 8, game::kPlatformSwitch);
}

TEST_F(TalkingCharactersTest, TheThirdSpawnsItsFollowerOncePerTalkAndTheFollowerOpensTheGate) {
    const auto o = talker(game::address_of::func_800483BC, 0);
    run(kTalker);
    EXPECT_EQ(std::make_tuple(o.anim_bank(), o.state()), std::make_tuple(30, 1));
    // Skips the talk itself. With the character near, this one frame must spawn the follower, give
    // it dialogue index 4 and move on to 455.
    o.set_state(453);
    character().set_pos(0, 100.0f);
    calls();
    run(kTalker);
    EXPECT_EQ(prefixed(calls(), "spawn"), Calls{"spawn 8 105 (-2338,-117,-960) rot (0,180,0)"});
    EXPECT_EQ(std::make_tuple(o.state(), game::TalkerWords(rdram, object(100).address()).dialogue()), std::make_tuple(455, 4));
    // This bit records that the follower was spawned, and the next frame makes no second one.
    EXPECT_EQ(recomp::load_u16(rdram, game::kFollowerSpawnedBits), 1);
    run(kTalker);
    EXPECT_TRUE(prefixed(calls(), "spawn").empty());

    // Takes over slot 40 with index 4, the index the spawned follower was given above, so the
    // follower's part can be run directly.
    const auto follower = talker(game::address_of::func_800483BC, 4);
    // Both low bits are set so that the result of 0x2 shows that bit 0 alone is cleared.
    recomp::store_u16(rdram, game::kSlowLevelSwitch, 0x3);
    follower.set_state(453);
    run(kTalker);
    EXPECT_EQ(std::make_tuple(follower.state(), recomp::load_u16(rdram, game::kSlowLevelSwitch)), std::make_tuple(455, 0x2));
    for (const std::int32_t state : {400, 404, 405, 454}) {  // nothing for the third in these
        follower.set_state(state);
        run(kTalker);
        EXPECT_EQ(follower.state(), state);
    }
}

}  // namespace
