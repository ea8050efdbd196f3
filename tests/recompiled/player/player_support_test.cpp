// The player characters' shared services and the small player-frame steps: progress flags, the
// goal reset, the nearest-object search, the timers with the freeze's tick, the mode byte and the
// fall-out check; with the object freeze and the character callbacks and puppets they drive.
#include <cstdint>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/objects/object_fixture.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "support/game_fakes.hpp"

namespace {
namespace player_support_test {

using game::PlayerObject;
using game::PlayerPlayState;
using Calls = std::vector<std::string>;

constexpr std::uint32_t kInputs = 0x80530000, kStepFrames = 0x80531000;

// Replaces the three dispatchers. Setting the animation to frame 3 lets a callback find a step
// frame afterwards, and the noted slot shows which object was handed over.
void fake_dispatcher(std::uint8_t* rdram, RegisterContext* c) {
    game::GameObject::element(rdram, game::kGameObjects, recomp::arg_u32(c, reg::a0)).set_anim_frame(3);
    test::note("dispatch " + std::to_string(recomp::arg_u32(c, reg::a0)));
}
// Notes the second argument, which is the object's slot in the puppet test.
void fake_sequencer(std::uint8_t*, RegisterContext* c) { test::note("sequence " + std::to_string(recomp::arg_u32(c, reg::a1))); }

class PlayerSupportTest : public test::ObjectTest {
protected:
    const PlayerPlayState play{rdram, game::kPlayState};
    // The sounds and music the fakes were asked for, and the dispatchers and sequencer run.
    test::GameFakes fakes{test::Routine::kPlaySound, test::Routine::kPlayMusic};
    test::GameOverrides callees{{"func_80072A60", fake_dispatcher}, {"func_8007461C", fake_dispatcher},
                                {"func_80079180", fake_dispatcher}, {"func_80077164", fake_sequencer}};

    PlayerSupportTest() {
        // Character 1 is the current one and owns slot 2, so routines that take no argument work
        // on the object in that slot.
        play.set_current_character(1);
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 1).set_object_slot(2);
        game::PlayState(rdram, game::kPlayState).set_hold_counters(0, kInputs);
        // 255 marks a flag without a bit. Left at zero, every entry would name bit 0 and all flags
        // would share it.
        for (std::uint32_t i = 0; i < game::kProgressFlagBits.count(); i++) recomp::store_u8(rdram, game::kProgressFlagBits + i, 255);
    }
    // Gives 1 while the flag is still clear, 0 once it is set and -1 if the number has no bit.
    std::int32_t test_flag(std::uint32_t n) { return recomp::call<std::int32_t>(rdram, &ctx, func_80076FA0, n); }
    void call_slot(RecompiledFunction* fn, std::uint32_t slot) { recomp::call<void>(rdram, &ctx, fn, slot); }
    PlayerObject player(std::uint32_t slot) const { return PlayerObject(rdram, object(slot).address()); }
};

TEST_F(PlayerSupportTest, ProgressFlagsGoThroughTheBitTable) {
    // The table starts at flag 20, so flag n uses entry n - 20, and flag 66 uses entry 46.
    recomp::store_u8(rdram, game::kProgressFlagBits + 0, 40);   // flag 20: bit 40 (high word)
    recomp::store_u8(rdram, game::kProgressFlagBits + 1, 3);    // flag 21: bit 3
    recomp::store_u8(rdram, game::kProgressFlagBits + 46, 1);   // flag 66, also read for flag 0
    // The three refusals differ: 7 lies below the table, 22 has an entry of 255 and 900 lies
    // beyond the end.
    EXPECT_EQ(std::make_tuple(test_flag(20), test_flag(21), test_flag(0), test_flag(7), test_flag(22), test_flag(900)),
              std::make_tuple(1, 1, 1, -1, -1, -1));
    for (const std::uint32_t n : {20u, 21u, 0u, 7u, 22u}) recomp::call<void>(rdram, &ctx, func_80076F2C, n);
    // Bit 40 is bit 8 of the high word, 0x100, and bit 3 is 0x8 in the low word. Flags 7 and 22
    // change nothing either.
    EXPECT_EQ(std::make_tuple(play.progress_high(), play.progress_low()), std::make_tuple(0x100u, 0x8u));  // flag 0 sets nothing
    EXPECT_EQ(std::make_tuple(test_flag(20), test_flag(21), test_flag(0)), std::make_tuple(0, 0, 1));
    play.set_progress_low(0xFFFFFFE5);
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80077050), 2);  // of bits 0 to 4, only 0 and 2
    play.set_progress_high(0xFFFFFFFF);
    play.set_progress_low(5);
    // The 2 matches the two bits set in 5. The high word is full and adds nothing.
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80039110), 2);
}

TEST_F(PlayerSupportTest, TheGoalResetAndTheNearestObject) {
    place(2, 1, 0.0f, 0.0f, 0.0f).set_player_mode(3);
    // Takes no argument: it reaches slot 2 through the current character's record.
    recomp::call<void>(rdram, &ctx, func_800770FC);
    EXPECT_EQ(std::make_tuple(object(2).player_mode(), player(2).anim_sequence(), player(2).anim_step()),
              std::make_tuple(std::uint16_t{15}, std::uint8_t{4}, std::uint8_t{255}));

    // Searches from the object in slot 2 and returns the slot found, or -1 if there is none within
    // the limit.
    const auto nearest = [&](float limit) {
        return recomp::call<std::int32_t>(rdram, &ctx, func_800761BC, object(2).address(), limit);
    };
    EXPECT_EQ(nearest(1000.0f), -1);
    // Its distance is 50 (30, 40, 50 make a right triangle), the same as that of slot 22. The
    // higher slot is filled first, so the result can't come from the order of placing.
    place(25, 1, 30.0f, 40.0f, 0.0f);
    place(22, 1, 0.0f, 0.0f, 50.0f);
    // At distance 1 it would win, were it not culled.
    place(30, 1, 1.0f, 0.0f, 0.0f).set_flags(game::objects::kCulled);
    place(19, 1, 1.0f, 0.0f, 0.0f);  // outside the searched slots
    EXPECT_EQ(nearest(1000.0f), 22);  // equally near: the lower slot
    // The limit itself is excluded: both candidates lie at exactly 50.
    EXPECT_EQ(nearest(50.0f), -1);
}

TEST_F(PlayerSupportTest, TheFreezeTicksAndEnds) {
    // Fills one slot beyond each end of the range, so that slots 19 and 40 prove that only 20 to
    // 39 are frozen.
    for (std::uint32_t s = 19; s <= 40; s++) place(s, 1, 0, 0, 0);
    object(25).set_in_use(0);
    object(30).set_flags(game::objects::kDefeated);
    recomp::call<void>(rdram, &ctx, func_80038F4C);
    // An ordinary object gets 0x84000. The unused slot 25 stays at 0, and the defeated one in slot
    // 30 keeps just the flag it had.
    EXPECT_EQ(std::make_tuple(object(20).flags(), object(25).flags(), object(30).flags(), object(19).flags(), object(40).flags()),
              std::make_tuple(0x84000u, 0u, 0x8000u, 0u, 0u));
    EXPECT_EQ(recomp::load_s16(rdram, game::kCullOverride), 1);

    play.set_freeze(183);
    play.set_tick_timer(0);
    std::vector<std::uint32_t> ticks;
    // Runs one frame fewer than the freeze lasts, so the objects must still be frozen after the
    // loop and the next call is the one that ends it.
    for (int frame = 0; frame < 182; frame++) {
        recomp::call<void>(rdram, &ctx, func_80072EC0, object(2).address());
        // A sound is the only thing expected to be noted here, so any note marks a tick. The notes
        // are cleared after every frame.
        if (!fakes.notes.empty()) ticks.push_back(static_cast<std::uint32_t>(frame));
        fakes.notes.clear();
    }
    // Reloaded with 20 while more than 180 frames are left, then with 10.
    EXPECT_EQ((std::vector<std::uint32_t>(ticks.begin(), ticks.begin() + 3)), (std::vector<std::uint32_t>{0, 21, 32}));
    EXPECT_EQ(object(20).flags(), 0x84000u);
    recomp::call<void>(rdram, &ctx, func_80072EC0, object(2).address());
    // The end of the freeze clears the objects' flags and the cull override together.
    EXPECT_EQ(std::make_tuple(play.freeze(), object(20).flags(), recomp::load_s16(rdram, game::kCullOverride)),
              std::make_tuple(std::uint16_t{0}, 0u, std::int16_t{0}));

    // One frame is left, so a single call ends the special music and starts sequence 7 again.
    play.set_special_music(1);
    play.set_resume_sequence(7);
    recomp::call<void>(rdram, &ctx, func_80072EC0, object(2).address());
    EXPECT_EQ(fakes.notes, (Calls{"music 7 0"}));
}

TEST_F(PlayerSupportTest, TheModeByteAndTheFallOut) {
    const auto o = place(2, 1, 0.0f, -500.0f, 0.0f);
    struct Case {
        std::uint16_t mode;
        std::int16_t grounded;
        std::uint8_t stage, byte;
    } cases[] = {{0, 1, 1, 3}, {1, 0, 1, 0}, {2, 0, 10, 2}, {12, 0, 1, 3}, {16, 0, 6, 2}, {9, 1, 1, 0}, {40, 1, 1, 0}};
    for (const Case& c : cases) {
        o.set_player_mode(c.mode);
        player(2).set_grounded(c.grounded);
        play.set_stage(c.stage);
        recomp::call<void>(rdram, &ctx, func_80072FB0, o.address());
        EXPECT_EQ(play.mode_byte(), c.byte) << c.mode << " " << int{c.stage};
    }
    play.set_stage(4);
    // The player is at -500, below this height of -400, so the check must start the miss of kind
    // 2, the one for falling out.
    game::StageEnvironment::element(rdram, game::kStageEnvironments, 4).set_fall_out_height(-400.0f);
    o.set_player_mode(6);
    call_slot(func_80074594, 2);
    EXPECT_EQ(std::make_tuple(o.player_mode(), player(2).miss_kind(), player(2).anim_sequence()),
              std::make_tuple(std::uint16_t{11}, std::uint8_t{2}, std::uint8_t{3}));
}

TEST_F(PlayerSupportTest, TheCallbacksSetUpAndHandOverWithStepSounds) {
    recomp::store_f32(rdram, game::kGravity, 6.0f);
    game::PlayerParams::element(rdram, game::kPlayerParams, 3).set_anim_bank(33);
    recomp::store_u32(rdram, game::kStepFrameLists + 4 * 3, kStepFrames);
    recomp::store_u32(rdram, game::kStepFrameLists + 4 * 6, kStepFrames);
    // Frame 3, which the fake dispatcher sets, is in this list, so each hand-over below reaches a
    // step frame.
    test::stage_bytes(rdram, kStepFrames, {1, 3});
    recomp::store_s16(rdram, game::kWalkStepSounds, 70);
    // The entries are two bytes each, so offset 6 is type 3's. The first entry is given a
    // different sound to tell the two apart.
    recomp::store_s16(rdram, game::kWalkStepSounds + 6, 73);
    recomp::store_s16(rdram, game::kRunStepSounds + 6, 83);

    const auto o = place(2, 3, 0, 0, 0);
    o.set_hit_points(99);
    o.set_player_mode(1);
    call_slot(func_8002D250, 2);
    // The first call sets up and hands over at once. The velocity starts at half the gravity, 3 of
    // 6, and the 99 hit points are kept.
    EXPECT_EQ(std::make_tuple(o.state(), o.anim_bank(), o.velocity(1), player(2).gravity_step(), o.hit_points()),
              std::make_tuple(1, std::int16_t{33}, 3.0f, 6.0f, 99));
    EXPECT_EQ(fakes.notes, (Calls{"dispatch 2"}));  // in the air: no step
    fakes.notes.clear();
    player(2).set_grounded(1);
    call_slot(func_8002D250, 2);
    EXPECT_EQ(fakes.notes, (Calls{"dispatch 2", "sound 73 1"}));
    fakes.notes.clear();
    o.set_player_mode(2);
    call_slot(func_8002D250, 2);
    EXPECT_EQ(fakes.notes, (Calls{"dispatch 2", "sound 83 1"}));
    fakes.notes.clear();
    // Mode 3 is neither walking nor running: the same frame on the ground now makes no sound.
    o.set_player_mode(3);
    call_slot(func_8002D250, 2);
    EXPECT_EQ(fakes.notes, (Calls{"dispatch 2"}));

    // The stage-2 form: the first type's sounds whatever its type, also in the air.
    const auto b = place(4, 3, 0, 0, 0);
    b.set_player_mode(1);
    fakes.notes.clear();
    call_slot(func_8002D3FC, 4);
    EXPECT_EQ(fakes.notes, (Calls{"dispatch 4", "sound 70 1"}));
    // No hit points were given to this object, and it comes out with 250.
    EXPECT_EQ(std::make_tuple(b.anim_bank(), b.hit_points()), std::make_tuple(std::int16_t{6}, 250));

    // Another state: nothing at all; the set-up-only variant never hands over.
    b.set_state(2);
    fakes.notes.clear();
    call_slot(func_8002D3FC, 4);
    EXPECT_TRUE(fakes.notes.empty());
    const auto c = place(5, 3, 0, 0, 0);
    // Called twice to show that the state stays 0, where the other callbacks move on to 1 and
    // dispatch.
    call_slot(func_8002D394, 5);
    call_slot(func_8002D394, 5);
    EXPECT_EQ(std::make_tuple(c.state(), c.hit_points()), std::make_tuple(0, 250));
    EXPECT_TRUE(fakes.notes.empty());
}

TEST_F(PlayerSupportTest, StoppingTheCharacterAndThePuppets) {
    const auto o = place(2, 1, 0, 0, 0);
    o.set_player_mode(6);
    o.set_anim_frame(5);
    // The refusal must leave the object alone, which the unchanged frame 5 shows.
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80077548), 0);  // in the air
    EXPECT_EQ(o.anim_frame(), 5);
    player(2).set_grounded(1);
    // In water the character is stopped in the swimming mode 12 with its own animation, not in a
    // standing one.
    player(2).set_medium(1);
    player(2).set_speed_x(4.0f);
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80077548), 1);
    EXPECT_EQ(std::make_tuple(o.player_mode(), o.anim_id(), o.anim_frame(), player(2).speed_x(),
                              (o.flags() & game::objects::kSuspended) != 0),
              std::make_tuple(std::uint16_t{12}, std::int16_t{13}, std::int16_t{0}, 0.0f, true));
    // The goal sequence can't be interrupted: the call refuses although the player is on the
    // ground.
    o.set_player_mode(15);
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80077548), 0);

    const auto puppet = place(7, 1, 0, 0, 0);
    // The puppets read character 0's counters, which the fixture placed at kInputs. Both actions
    // are fresh in the same frame, and animation 11 is the result.
    recomp::store_s32(rdram, kInputs + 4 * 9, 1);
    recomp::store_s32(rdram, kInputs + 4 * 8, 1);
    call_slot(func_8002D5F8, 7);
    EXPECT_EQ(std::make_tuple(puppet.anim_bank(), puppet.anim_id()), std::make_tuple(std::int16_t{56}, std::int16_t{11}));
    const auto sequenced = place(8, 1, 0, 0, 0);
    call_slot(func_8002D6BC, 8);
    EXPECT_EQ(player(8).anim_sequence(), 0);  // the first frame only sets up
    call_slot(func_8002D6BC, 8);
    EXPECT_EQ(std::make_tuple(player(8).anim_sequence(), sequenced.state()), std::make_tuple(std::uint8_t{3}, 1));
    // The sequencer runs in both calls, the set-up frame included.
    EXPECT_EQ(fakes.notes, (Calls{"sequence 8", "sequence 8"}));
}

}  // namespace player_support_test
}  // namespace
