/*
 * Exercises the cheats in an emulated memory image: filters that replace a value about to be
 * stored, a frame hook that refills the same fields, and a tracker that follows one race object
 * through its states. The hooks ask the installed policy for the flags in g_flags and report race
 * progress back into g_under_way and g_latched. The tracker remembers its race between calls, so
 * the fixture resets it before and after each test. A race has to be seen in its set-up state
 * before its later states count.
 */
#include <gtest/gtest.h>

#include "port_hooks/cheat_hooks.hpp"
#include "port_hooks/game_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/test_rdram.hpp"

namespace {

using namespace zentorik;

// The policy's lambda reads this at call time, so a test can switch cheats on and off between two
// hook calls.
std::uint32_t g_flags = 0;
bool g_under_way = false;
bool g_latched = false;

// Character 1 plays the object in slot 5; slot 9 is an enemy.
class CheatHooksTest : public RdramTest {
protected:
    CheatHooksTest() {
        g_flags = 0;
        game_hooks::install_hook_policy({.cheat_flags = [] { return g_flags; },
                                         .race_changed = [](bool under_way, bool latched) {
                                             g_under_way = under_way;
                                             g_latched = latched;
                                         }});
        // This runs after the policy is installed because a reset also reports the race as over
        // through race_changed.
        cheats::reset();
        play.set_current_character(1);
        // The player is found in steps: the current character picks a record, the record names a
        // slot, and the object in that slot must be in use.
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 1).set_object_slot(5);
        player.set_in_use(1);
        // The enemy is in use as well, so only its slot tells it apart from the player.
        enemy.set_in_use(1);
    }
    ~CheatHooksTest() override {
        // The reset comes first so that its report still reaches this fixture's lambda.
        cheats::reset();
        game_hooks::install_hook_policy({});
    }
    game::GameObject object(std::uint32_t slot) const {
        return game::GameObject::element(rdram, game::kGameObjects, slot);
    }
    const game::PlayState play{rdram, game::kPlayState};
    const game::GameObject player = object(5);
    const game::GameObject enemy = object(9);
};

TEST_F(CheatHooksTest, InfiniteHealthTurnsOnlyThePlayersHitPointStoresTo250) {
    EXPECT_EQ(cheats::filter_health_store(rdram, player.hit_points_address(), 3), 3);  // cheat off
    g_flags = cheats::kInfiniteHealth;
    // The address decides: the player's hit points field turns 3 into 250, while the enemy's field
    // and another field of the player pass 3 through.
    EXPECT_EQ(cheats::filter_health_store(rdram, player.hit_points_address(), 3), 250);
    EXPECT_EQ(cheats::filter_health_store(rdram, enemy.hit_points_address(), 3), 3);
    EXPECT_EQ(cheats::filter_health_store(rdram, player.state_address(), 3), 3);

    // No valid current player: the character byte, the table's slot, the slot's in-use halfword.
    const auto stays = [&](const char* what) {
        EXPECT_EQ(cheats::filter_health_store(rdram, player.hit_points_address(), 3), 3) << what;
        player.set_hit_points(7);
        play.set_health(7);
        cheats::apply_frame_hook(rdram);
        EXPECT_EQ(player.hit_points(), 7) << what;
        EXPECT_EQ(play.health(), 7) << what;
    };
    play.set_current_character(4);
    stays("character 4");
    // Every step repairs the previous break before making its own, so one link of the lookup fails
    // at a time.
    play.set_current_character(1);
    game::CharacterRecord::element(rdram, game::kCharacterRecords, 1).set_object_slot(-1);
    stays("slot -1");
    game::CharacterRecord::element(rdram, game::kCharacterRecords, 1).set_object_slot(5);
    // In use means exactly 1 here; another value that is not zero does not count.
    player.set_in_use(2);
    stays("in use 2");
}

TEST_F(CheatHooksTest, InfiniteLivesTurnsLivesStoresTo9) {
    const std::uint32_t lives = game::kPlayState + game::PlayState::kLives;
    EXPECT_EQ(cheats::filter_lives_store(lives, 0), 0);
    g_flags = cheats::kInfiniteLives;
    EXPECT_EQ(cheats::filter_lives_store(lives, 0), 9);
    // The neighbouring halfword passes unchanged, so the filter matches the exact address and not
    // a range.
    EXPECT_EQ(cheats::filter_lives_store(lives + 2, 0), 0);
    EXPECT_EQ(cheats::filter_health_store(rdram, player.hit_points_address(), 3), 3);
}

TEST_F(CheatHooksTest, TheFrameHookRefillsWhatIsSwitchedOn) {
    // Holds the flags and the values expected after one frame hook, with all three fields starting
    // at 1.
    struct Case {
        std::uint32_t flags;
        std::int32_t hit_points;
        std::uint16_t health, lives;
    };
    const Case cases[] = {{0, 1, 1, 1},
                          {cheats::kInfiniteHealth, 250, 250, 1},
                          {cheats::kInfiniteLives, 1, 1, 9},
                          {cheats::kInfiniteHealth | cheats::kInfiniteLives, 250, 250, 9}};
    for (const Case& c : cases) {
        // The fields are set again for each case, because an earlier case may have raised them.
        player.set_hit_points(1);
        play.set_health(1);
        play.set_lives(1);
        g_flags = c.flags;
        cheats::apply_frame_hook(rdram);
        EXPECT_EQ(player.hit_points(), c.hit_points) << c.flags;
        EXPECT_EQ(play.health(), c.health) << c.flags;
        EXPECT_EQ(play.lives(), c.lives) << c.flags;
        // The enemy's hit points were never written, so 0 means that the refill left them alone.
        EXPECT_EQ(enemy.hit_points(), 0) << c.flags;
    }
}

// The flag is read when the race is set up and held from then on. Later changes to g_flags do not
// alter a race that is already tracked.
TEST_F(CheatHooksTest, TheTorpedoLatchHoldsFromSetUpUntilTheTrackedRaceEnds) {
    const game::GameObject race = object(12);
    race.set_in_use(1);
    g_flags = cheats::kFirstRaceTorpedo;
    race.set_state(3);
    cheats::race_state_hook(rdram, 12);  // set-up: latched
    EXPECT_TRUE(g_latched);
    EXPECT_FALSE(g_under_way);
    race.set_state(25);
    cheats::race_state_hook(rdram, 12);
    EXPECT_TRUE(g_under_way);

    g_flags = 0;  // switched off during the race: the latch holds
    // Types 4 and 7 become 1 for the tracked race object; the types in the next loop pass through
    // as they are.
    for (const std::int32_t type : {4, 7}) {
        EXPECT_EQ(cheats::torpedo_type_hook(race.address(), type), 1) << type;
    }
    for (const std::int32_t type : {0, 1, 3, 5, 8}) {
        EXPECT_EQ(cheats::torpedo_type_hook(race.address(), type), type) << type;
    }
    // The same type 4 from another object stays 4, because the swap is tied to the tracked
    // object's address.
    EXPECT_EQ(cheats::torpedo_type_hook(enemy.address(), 4), 4);

    // Another object reaching the end states, an unused slot or one out of range change nothing.
    enemy.set_state(30);
    cheats::race_state_hook(rdram, 9);
    object(13).set_state(2);
    cheats::race_state_hook(rdram, 13);
    cheats::race_state_hook(rdram, -1);
    EXPECT_TRUE(g_under_way && g_latched);
    EXPECT_EQ(cheats::torpedo_type_hook(race.address(), 7), 1);

    // Now the tracked object itself reaches state 30, which drops both flags and ends the swap.
    race.set_state(30);
    cheats::race_state_hook(rdram, 12);
    EXPECT_FALSE(g_under_way || g_latched);
    EXPECT_EQ(cheats::torpedo_type_hook(race.address(), 4), 4);
}

TEST_F(CheatHooksTest, ResetForgetsTheRace) {
    const game::GameObject race = object(12);
    race.set_in_use(1);
    g_flags = cheats::kFirstRaceTorpedo;
    cheats::race_state_hook(rdram, 12);
    race.set_state(25);
    cheats::race_state_hook(rdram, 12);
    cheats::reset();
    EXPECT_FALSE(g_under_way || g_latched);
    // The cheat flag is still set here, so it is the forgotten race that leaves type 4 unchanged.
    EXPECT_EQ(cheats::torpedo_type_hook(race.address(), 4), 4);
    cheats::race_state_hook(rdram, 12);  // state 25 of an untracked object
    EXPECT_FALSE(g_under_way);
}

}  // namespace
