// The collectible and the two vanishing containers with their item drop.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/core_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;

// Runs a collectible and two kinds of container through their callbacks and checks the rewards,
// the frees and the spawned drops. Frees, spawns, random draws and the calls of func_80076F2C all
// go into one log, so their order is tested too. The fixture marks every object as untouched;
// touch then names the slot of the object that touches one. Stage, lives, options and the retrace
// count live in shared RDRAM, so tests with several cases set again what their cases change or
// depend on.
class ItemDropsTest : public test::SceneTest {
protected:
    // Takes the place of func_80076F2C and only logs its first argument, which the collectible
    // sets to its own type.
    test::GameOverrides recorders{{"func_80076F2C", [](std::uint8_t*, RegisterContext* c) {
                                       test::note("flag " + std::to_string(recomp::arg_u32(c, reg::a0)));
                                   }}};

    game::PlayState play() const { return game::PlayState(rdram, game::kPlayState); }
    void touch(std::uint32_t slot, std::int16_t by) const {
        // Each object's contact list takes 14 bytes, and only its first halfword is written here.
        recomp::store_s16(rdram, game::kContactLists + 14 * slot, by);
    }
    void set_retraces(std::uint32_t n) const { game::GameScheduler(rdram, game::kGameScheduler).set_retrace_count(n); }
    game::GameObject item(std::uint32_t slot, std::uint16_t type, std::uint32_t callback) const {
        const auto o = place(slot, type, 10.0f, 20.0f, 30.0f);
        o.set_callback(callback);
        o.set_rotation(1, 90.0f);
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, 1.0f);
        return o;
    }

    ItemDropsTest() {
        fakes.install({test::Routine::kRandomNumber});
        fakes.notes_randoms = true;
        fakes.random_after = 0x2D;  // AND 7 = 5, AND 1 = 1
        for (std::uint32_t i = 0; i < 8; i++) {
            // Types 100 to 107 show in the log which table entry was picked: 105 is entry 5.
            recomp::store_s16(rdram, game::kDropItemTypes + 2 * i, static_cast<std::int16_t>(100 + i));
        }
        recomp::store_f64(rdram, game::kContainerShrinkFactor, 0.5);
        recomp::store_f64(rdram, game::kContainerEndScale, 0.2);
        recomp::store_f64(rdram, game::kContainerSquashFactor, 0.25);
        recomp::store_f64(rdram, game::kContainerWidenFactor, 0.75);
        play().set_stage(3);
        play().set_lives(4);
        // The lists need -1 because 0 is a valid slot, the one the collector stands in, and would
        // read as a touch.
        for (std::uint32_t slot = 0; slot < 256; slot++) touch(slot, -1);
    }
};

TEST_F(ItemDropsTest, UntouchedCollectibleTurnsADegreeAFrameRoundToWhereItStarted) {
    const auto o = item(40, 66, game::address_of::func_8002D07C);
    // One degree a frame for 360 frames would give 450 without a wrap; the angle has to come back
    // to 90 exactly.
    for (int i = 0; i < 360; i++) run(40);
    EXPECT_EQ(o.rotation(1), 90.0f);
    EXPECT_EQ(o.in_use(), 1);
    EXPECT_TRUE(fakes.notes.empty());
}

TEST_F(ItemDropsTest, TouchedCollectibleGivesItsRewardAndPutsTheCollectorIntoCollecting) {
    struct Case {
        std::uint16_t type;
        std::uint16_t lives;
        // The low progress word expected afterwards, starting from 0.
        std::uint32_t low_bits;
    };
    // Type 66 gives a life and sets a bit, 62 only sets a bit, and 70 changes neither of the two
    // words.
    for (const Case c : {Case{66, 5, 0x40000000u}, Case{62, 4, 0x04000000u}, Case{70, 4, 0u}}) {
        SCOPED_TRACE(c.type);
        fakes.notes.clear();
        play().set_lives(4);
        play().set_progress_low(0);
        const auto collector = place(0, 1, 0.0f, 0.0f, 0.0f);
        // The animation words start away from 0 so that their reset by the collectible can be
        // seen.
        collector.set_anim_id(7);
        collector.set_anim_frame(12);
        collector.set_anim_countdown(3);
        collector.set_player_mode(2);
        const auto o = item(40, c.type, game::address_of::func_8002D07C);
        touch(40, 0);
        run(40);
        EXPECT_EQ(std::make_tuple(play().lives(), play().progress_low()), std::make_tuple(c.lives, c.low_bits));
        // The item is freed before func_80076F2C is called with its type.
        EXPECT_EQ(fakes.notes, (Calls{"free 40", "flag " + std::to_string(c.type)}));
        EXPECT_EQ(o.in_use(), 0);
        EXPECT_EQ(std::make_tuple(collector.anim_id(), collector.anim_frame(), collector.anim_countdown(), collector.player_mode()),
                  std::make_tuple(0, 0, 0, 15));
    }
}

TEST_F(ItemDropsTest, CollectibleInStageEightBecomesTheExitUntilStageSixteensBitIsSet) {
    play().set_stage(8);
    const auto o = item(40, 66, game::address_of::func_8002D07C);
    o.set_state(5);
    touch(40, 0);
    run(40);
    EXPECT_EQ(std::make_tuple(play().lives(), play().progress_low(), play().alternative_start()),
              std::make_tuple(5, 0x40000000u, 1));
    // The object stays in use and changes its role: var 1 takes the stage number 8, the callback
    // is replaced and the state goes from 5 back to 0. So neither a free nor a flag is logged.
    EXPECT_EQ(std::make_tuple(o.in_use(), o.vars(1), o.callback(), o.state()),
              std::make_tuple(1, 8u, game::address_of::func_80039E90, 0));
    EXPECT_TRUE(fakes.notes.empty());

    // The progress words are halfwords, hence 2 x 16 for stage 16. With this bit set, a touch in
    // stage 8 ends in the ordinary way, with a free and a flag.
    recomp::store_u16(rdram, game::kStageProgressBits + 2 * 16, 0x200);
    // Slot 40 is still in use as the exit, so the second item takes slot 41.
    const auto again = item(41, 62, game::address_of::func_8002D07C);
    touch(41, 0);
    run(41);
    EXPECT_EQ(fakes.notes, (Calls{"free 41", "flag 62"}));
    EXPECT_EQ(again.in_use(), 0);
}

TEST_F(ItemDropsTest, ContainersVanishAndDropAnItemWhereTheyWere) {
    struct Case {
        std::uint32_t callback;
        std::uint32_t stage;
        // Selects the kind of drop: 17 gives the plain type 21 without a random draw, 24 draws
        // from the table.
        std::uint32_t retraces;
        std::uint8_t options;
        int frames;  // until it is freed
        Calls drop;
    };
    // The spinning container has turned 2 + 4 + 6 = 12 degrees when it ends, so its drop faces 90
    // + 12 = 102; the squashing one keeps 90. Both drops appear 18 above the container, 20 + 18 =
    // 38. The draw gives entry 5 from all eight types and entry 1 when only two are allowed.
    const Case cases[] = {
        // spin 2, 4, 6: scale 0.5, 0.25, 0.125 (below 0.2 on the third frame); retrace 17: plain item
        {game::address_of::func_8002D7AC, 3, 17, 0, 3, {"spawn 1 21 (10,38,30) rot (0,102,0)"}},
        // squash: frame 1 sets 25, frames 2 to 26 count down; retrace 24: one draw of all eight types
        {game::address_of::func_8002D998, 3, 24, 0, 26, {"random 0", "spawn 1 105 (10,38,30) rot (0,90,0)"}},
        // option bit 0x01: only the first two types
        {game::address_of::func_8002D998, 3, 24, 1, 26, {"random 0", "spawn 1 101 (10,38,30) rot (0,90,0)"}},
        // stage 10: nothing is left behind
        {game::address_of::func_8002D7AC, 10, 24, 0, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.callback << " stage " << std::dec << c.stage);
        fakes.notes.clear();
        play().set_stage(c.stage);
        play().set_options(c.options);
        set_retraces(c.retraces);
        const auto o = item(40, 300, c.callback);
        o.set_state(0);
        int frames = 0;
        while (o.in_use() == 1 && frames < 100) {
            run(40);
            frames++;
        }
        EXPECT_EQ(frames, c.frames);
        // The container's own free comes first in the log, ahead of the draw and the spawn.
        Calls expected{"free 40"};
        expected.insert(expected.end(), c.drop.begin(), c.drop.end());
        EXPECT_EQ(fakes.notes, expected);
        if (!c.drop.empty()) {
            EXPECT_EQ(object(100).callback(), game::address_of::func_80037AE0);
        }
        // The next case's drop must land in slot 100 again, where its callback is checked.
        fakes.next_slot = 100;
    }
}

TEST_F(ItemDropsTest, SquashingContainerFlattensThenNarrows) {
    const auto o = item(40, 300, game::address_of::func_8002D998);
    run(40);
    EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(1), o.scale(2)), std::make_tuple(1.5f, 0.25f, 1.5f));
    run(40);
    // y is cut once, to 0.25, and then holds, while x and z narrow by the staged factor: 1.5 x
    // 0.75 = 1.125.
    EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(1), o.scale(2)), std::make_tuple(1.125f, 0.25f, 1.125f));
}

TEST_F(ItemDropsTest, AFullKindDropsNothingButTheContainerIsGone) {
    // The one spawn attempt fails. It is logged after the free, so the container goes whether or
    // not its drop can be made.
    fakes.spawn_slots = {-1};
    set_retraces(17);
    const auto o = item(40, 300, game::address_of::func_8002D7AC);
    for (int i = 0; i < 3; i++) run(40);
    EXPECT_EQ(o.in_use(), 0);
    EXPECT_EQ(fakes.notes, (Calls{"free 40", "spawn 1 21 (10,38,30) rot (0,102,0)"}));
}

}  // namespace
