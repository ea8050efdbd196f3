/*
 * Drives a part that takes hits on the boss's behalf and later runs the ending. In state 1 it
 * rests at 100 hit points; what is missing from them is taken from the boss, and a countdown then
 * holds off further hits. Once the boss state lies in 900 to 949 the part moves to state 2 and
 * goes through a chain of timed states up to 7. Tests steer it by writing the boss's state,
 * position and hit points between frames.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/final_boss/final_boss_parts_fixture.hpp"

namespace {

using game::GameObject;

class FinalBossPartsWeakPointTest : public test::FinalBossPartsTest {
protected:
    // A weak point past its set-up, resting at 100, beside the boss in state `boss_state`.
    GameObject weak_point(std::int32_t boss_state = 150) {
        boss().set_state(boss_state);
        const GameObject o = part(game::address_of::func_80063D00, kPart, 5.0f, 90.0f, 7.0f);
        o.set_hit_points(100);
        run(kPart);
        // The first frame ends in state 1 whatever the boss state, even 900; the move to state 2
        // takes another frame.
        EXPECT_EQ(o.state(), 1);
        calls();
        return o;
    }
    game::WeakPoint words(const GameObject& o) const { return game::WeakPoint(rdram, o.address()); }
};

TEST_F(FinalBossPartsWeakPointTest, DamageItTakesPassesToTheBossNeverBelowZero) {
    struct Case {
        const char* name;
        std::int32_t boss_before, boss_after;
        std::int32_t hit_effect;
    };
    // Each case deals 100 - 70 = 30: 50 becomes 20, 20 stops at 0, and a boss at or below 0 keeps
    // its value, so -5 is not raised to 0.
    const Case cases[] = {
        {"30 of 50", 50, 20, 100},
        {"30 of 20: the sum -10 gives 0", 20, 0, 100},
        {"a boss at 0 is not written", 0, 0, 100},
        {"nor one below 0", -5, -5, 100},
        {"the hit effect's spawn fails", 50, 20, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GameObject o = weak_point();
        object(kBoss).set_hit_points(c.boss_before);
        player().set_flags(0);
        o.set_hit_points(70);
        fakes.spawn_slots = {c.hit_effect};
        // Cleared for each case, or slot 100 would still hold the flag from the case before and
        // hide a missing write.
        object(100).set_flags(0);
        run(kPart);
        EXPECT_EQ(object(kBoss).hit_points(), c.boss_after);
        EXPECT_EQ(o.hit_points(), 100);
        EXPECT_EQ(words(o).countdown(), 80);
        // Effect and sound are asked for in each case, even when the boss loses nothing or the
        // spawn fails.
        EXPECT_EQ(calls(), (std::vector<std::string>{"frame 30 0 65535", "spawn 6 353 (0,90,550)", "sound 13 2"}));
        // The hit effect, not the character in slot 0, is kept from being culled.
        EXPECT_EQ(object(100).flags(), c.hit_effect == -1 ? 0u : game::objects::kNeverCulled);
        EXPECT_EQ(player().flags(), 0u);
    }
}

TEST_F(FinalBossPartsWeakPointTest, HitsInTheCooldownAreDiscardedAndTheWeakPointStaysPut) {
    const GameObject o = weak_point();
    object(kBoss).set_hit_points(50);
    o.set_hit_points(70);
    run(kPart);
    ASSERT_EQ(object(kBoss).hit_points(), 20);
    calls();
    // Moved during the cooldown, so a part that still followed the boss would show x = 300 early.
    object(kBoss).set_pos(0, 300.0f);
    for (std::uint32_t frame = 1; frame <= 79; frame++) {
        // A new hit of 40 each frame would take the boss from 20 to 0; instead the part is put
        // back to 100 and the loss is dropped.
        o.set_hit_points(60);
        run(kPart);
        ASSERT_EQ(o.hit_points(), 100) << frame;
    }
    EXPECT_EQ(object(kBoss).hit_points(), 20);
    EXPECT_FLOAT_EQ(o.pos(0), 0.0f);
    run(kPart);  // the cooldown has run out: placed again, resting
    EXPECT_FLOAT_EQ(o.pos(0), 300.0f);
    EXPECT_EQ(words(o).countdown(), 1);
    EXPECT_EQ(object(kBoss).hit_points(), 20);
    EXPECT_EQ(count(calls(), "sound 13 2"), 0u);
}

TEST_F(FinalBossPartsWeakPointTest, ItLeavesTheContactPassWhileTheBossJumpsOrRagesAndTakesOverAtItsEnding) {
    struct Case {
        std::int32_t boss_state;
        bool intangible;
        std::int32_t next;
    };
    // The values sit on both sides of each bound: 250 to 349, 800 to 849 and 900 to 949 leave the
    // contact pass, and of these just the last range moves the part to state 2.
    const Case cases[] = {{0, false, 1},   {249, false, 1}, {250, true, 1}, {349, true, 1},  {350, false, 1},
                          {799, false, 1}, {800, true, 1},  {849, true, 1}, {850, false, 1}, {899, false, 1},
                          {900, true, 2},  {949, true, 2},  {950, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boss_state);
        // Starting with bit 0x10 both clear and set shows that it is written both ways: at 249 a
        // set bit is cleared, at 250 a clear one is set. Bit 0x40000 has to survive.
        for (const std::uint32_t before : {0u, 0x10u}) {
            const GameObject o = weak_point(c.boss_state);
            o.set_flags(before | 0x40000);
            words(o).set_countdown(30);
            run(kPart);
            EXPECT_EQ(o.flags(), (c.intangible ? 0x10u : 0u) | 0x40000u);
            EXPECT_EQ(o.state(), c.next);
            // From 30, one frame leaves 29; entering state 2 loads 180 instead, the length of that
            // state.
            EXPECT_EQ(words(o).countdown(), c.next == 2 ? 180 : 29);
        }
    }
}

TEST_F(FinalBossPartsWeakPointTest, TheFinaleRunsItsColumnDebrisDarkeningAndSoundLoop) {
    const GameObject o = weak_point(900);
    run(kPart);
    ASSERT_EQ(o.state(), 2);
    calls();
    light_record(0).set_target_brightness(255.0f);
    // Runs frames while the state holds; the frames run and what they asked for.
    const auto phase = [&](std::int32_t state, std::vector<std::string>& made) {
        std::uint32_t n = 0;
        // The frame that changes the state is still counted, and the cap of 2000 ends the loop if
        // it never changes.
        while (o.state() == state && n < 2000) {
            // Reset each frame so that a new spawn lands in slot 100 again, where its callback is
            // checked.
            fakes.next_slot = 100;
            run(kPart);
            n++;
            for (auto& c : calls()) {
                if (c != "frame 30 0 65535")
                    made.push_back(std::to_string(n) + ": " + c);
            }
        }
        return n;
    };
    std::vector<std::string> made;
    EXPECT_EQ(phase(2, made), 180u);
    EXPECT_EQ(made, (std::vector<std::string>{"180: sound 1 2"}));
    EXPECT_EQ(light_record(0).target_brightness(), 0.0f);
    EXPECT_EQ(light_record(8).target_brightness(), 0.0f);

    made.clear();
    // The first light uses these in order: 0 and 399 become offsets of -200 and 199, 5 picks the
    // record, 0xFFFF gives red 63, and the last two zeros give green and blue.
    queue_random({0, 399, 200, 5, 0xFFFF, 0, 0});
    fakes.spawn_slots = {-1};
    EXPECT_EQ(phase(3, made), 180u);
    // Debris at 179, 60 and 40 and on the last frame (60 again); the first spawn failed.
    EXPECT_EQ(count(made, "1: spawn 6 353 (0,90,550)"), 1u);
    // Frame n leaves 180 - n: 60 at frame 120 and 40 at frame 140. Frame 180 is the last and loads
    // the 60 that state 4 runs on.
    for (const char* at : {"120: spawn", "140: spawn", "180: spawn"}) {
        EXPECT_EQ(count(made, at), 1u) << at;
    }
    EXPECT_EQ(count(made, "1: sound 30 2"), 1u);
    EXPECT_EQ(bolts().size(), 180u);
    EXPECT_EQ(bolts()[0].jitter, 20);
    EXPECT_EQ(bolts()[0].to[1], 590.0f);
    EXPECT_EQ(bolts()[0].colours[2], 0xFFFF40FFu);
    ASSERT_EQ(lights().size(), 180u);
    EXPECT_EQ(lights()[0].record, 3u);  // (5 mod 3) + 1
    EXPECT_EQ(lights()[0].x, -200.0f);  // placed before the boss at (0, 90, 550)
    EXPECT_EQ(lights()[0].y, 90.0f + 199.0f);
    EXPECT_EQ(lights()[0].r, 63.0f);
    EXPECT_EQ(lights()[0].g, 0.0f);  // (0 + 96) AND 31
    EXPECT_EQ(lights()[0].b, 0.0f);  // (0 + 16) AND 15
    EXPECT_EQ(lights()[1].record, 1u);
    EXPECT_EQ(object(100).callback(), game::address_of::func_8004F0B0);

    made.clear();
    EXPECT_EQ(phase(4, made), 60u);
    std::vector<std::string> sounds, spawns;
    for (const auto& c : made) {
        if (c.find("sound") != std::string::npos)
            sounds.push_back(c);
        if (c.find("spawn") != std::string::npos)
            spawns.push_back(c.substr(0, c.find(':')));
    }
    // Frame n leaves 60 - n. Spawns come at multiples of 8 (56 at frame 4, 8 at frame 52) and
    // sound 13 at multiples of 16 (48, 32, 16); the last frame has a sound of its own and no
    // spawn.
    EXPECT_EQ(sounds, (std::vector<std::string>{"12: sound 13 2", "28: sound 13 2", "44: sound 13 2", "60: sound 28 2"}));
    EXPECT_EQ(spawns, (std::vector<std::string>{"4", "12", "20", "28", "36", "44", "52"}));
    EXPECT_EQ(object(100).callback(), game::address_of::func_8004ED68);
    EXPECT_EQ(bolts().back().jitter, 30);

    made.clear();
    light_record(2).set_target_brightness(255.0f);
    EXPECT_EQ(phase(5, made), 540u);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(light_record(2).target_brightness(), 0.0f);
    EXPECT_EQ(light_record(0).target_brightness(), 180.0f);
    EXPECT_EQ(light_record(8).target_brightness(), 180.0f);

    made.clear();
    std::uint32_t n = 0;
    // No frame count ends this stretch within the 1000 run here: the sound comes on frame 390 and
    // then every 300, and the part moves on once the boss state is 908.
    for (; n < 1000; n++) {
        run(kPart);
        for (auto& c : calls()) {
            if (c != "frame 30 0 65535")
                made.push_back(std::to_string(n + 1) + ": " + c);
        }
    }
    EXPECT_EQ(made, (std::vector<std::string>{"390: sound 2 2", "690: sound 2 2", "990: sound 2 2"}));
    object(kBoss).set_state(908);
    run(kPart);
    EXPECT_EQ(o.state(), 7);
    frames(400, kPart);  // nothing more
    EXPECT_EQ(calls(), std::vector<std::string>(401, "frame 30 0 65535"));
}

TEST_F(FinalBossPartsWeakPointTest, StatesOutsideItsTableAndABossWordNamingNoSlotOnlyHideTheModel) {
    // One above the highest state reached in the ending, and one below 0.
    for (const std::int32_t state : {8, -1}) {
        const GameObject o = weak_point();
        o.set_state(state);
        o.set_hit_points(40);
        run(kPart);
        EXPECT_EQ(calls(), (std::vector<std::string>{"frame 30 0 65535"}));
        EXPECT_EQ(o.hit_points(), 40);
    }
    const GameObject o = weak_point();
    // With no boss found, the damage step does not run: the part's 40 is not put back to 100 and
    // the boss keeps its 300.
    o.set_vars(0, 0x4000);
    o.set_hit_points(40);
    frames(3, kPart);
    EXPECT_EQ(o.hit_points(), 40);
    EXPECT_EQ(object(kBoss).hit_points(), 300);
    EXPECT_EQ(calls(), std::vector<std::string>(3, "frame 30 0 65535"));
}

}  // namespace
