// The command-list scene: its set-up, the commands of its list, the conversations and waits, and
// the progress save and hand-over at its end.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/events_records.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"

namespace {
namespace command_list_scene_test {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kScene = 60, kCharacter = 4;

void fake_enter_saving(std::uint8_t*, RegisterContext*) { test::note("enter saving"); }
void fake_save_thread(std::uint8_t*, RegisterContext*) { test::note("save thread"); }

class CommandListSceneTest : public test::SceneTest {
protected:
    // The two fakes only leave a line in the call log, which is how the save test sees when each
    // routine was reached. As a member the override lasts as long as the fixture.
    test::GameOverrides more{{"func_80002BB8", fake_enter_saving},
                             {"func_80002BF4", fake_save_thread}};

    CommandListSceneTest() {
        fakes.install({test::Routine::kConversationStep});
        actor(kScene, game::address_of::func_80071A10);
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(kCharacter);
        place(kCharacter, 1, 0.0f, 0.0f, 0.0f);
    }
    // A view over the object's bytes in rdram. Writing through the temporary, as in
    // self().set_state(100), therefore changes the object that the next run works on.
    game::SequenceObject self() const { return game::SequenceObject(rdram, object(kScene).address()); }
    game::PlayState play() const { return game::PlayState(rdram, game::kPlayState); }
    // Lays the values end to end as signed halfwords: index 3 goes to kEventCommandList + 6.
    // Nothing is added after the last one, so a test has to supply the closing 0 itself.
    void list(const std::vector<std::int16_t>& halves) {
        for (std::size_t i = 0; i < halves.size(); i++) {
            recomp::store_s16(rdram, game::kEventCommandList + 2 * static_cast<std::uint32_t>(i), halves[i]);
        }
    }
    game::SequenceActor actor_words(std::uint32_t slot) const { return game::SequenceActor(rdram, object(slot).address()); }
};

TEST_F(CommandListSceneTest, TheSetUpStagesEightObjectsAndSkipsWhatNoSpawnGave) {
    // Results are handed out in spawn order, so the -1 answers the seventh spawn, the one of type
    // 11, and the eighth still gets 107. The set-up has to keep the -1 in slots(6) and go on.
    fakes.spawn_slots = {100, 101, 102, 103, 104, 105, -1, 107};
    run(kScene);
    const Calls seen = calls();
    EXPECT_EQ(seen[0], "spawn 2 0 (0,31,-370) rot (0,180,0)");
    EXPECT_EQ(seen[6], "spawn 2 11 (30,31,0)");
    EXPECT_EQ(seen[7], "spawn 2 351 (-30,90,0)");
    EXPECT_EQ(self().state(), 1);
    EXPECT_EQ(self().slots(6), -1);
    // Full hit points go one object behind: the character and actors 0 to 4, not the small actor.
    EXPECT_EQ(object(kCharacter).hit_points(), 100);
    EXPECT_EQ(object(104).hit_points(), 100);
    EXPECT_EQ(object(105).hit_points(), 0);
    EXPECT_EQ(object(100).callback(), game::address_of::func_80072718);
    EXPECT_EQ(std::make_tuple(actor_words(100).unknown_0xCD(), object(105).flags() & 0x08u), std::make_tuple(std::uint8_t{255}, 0x08u));
    const game::SequenceHelper helper(rdram, object(107).address());
    EXPECT_EQ(std::make_tuple(helper.followed(), helper.speed(), helper.countdown(), helper.state(), helper.hit_points()),
              std::make_tuple(105, 10.0f, 8, 1, 100));
    EXPECT_EQ(std::make_tuple(camera().mode(), camera().requested_eye(1), camera().eye_divisors(2)),
              std::make_tuple(std::uint8_t{12}, 498.0f, 100.0f));
}

// Every actor takes its type's word and animation bank, type 11 (the actor behind the five and the
// small one) from the entries behind the eight characters', as the game reads them; no warning.
TEST_F(CommandListSceneTest, EachActorTakesItsTypesWordAndAnimationBankTypeElevenToo) {
    fakes.spawn_slots = {100, 101, 102, 103, 104, 105, 106, 107};
    // The type is part of each value, so a wrong index gives a wrong number: type 11 must read the
    // word at byte offset 44 and get bank 51.
    for (const std::uint32_t type : {0u, 5u, 11u}) {
        recomp::store_u32(rdram, game::kTypePalettes + 4 * type, 0x80400000u + type);
        game::PlayerParams::element(rdram, game::kPlayerParams, type).set_anim_bank(static_cast<std::int16_t>(40 + type));
    }
    testing::internal::CaptureStderr();
    run(kScene);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (const auto& [slot, type] : {std::pair{100u, 0u}, std::pair{105u, 5u}, std::pair{106u, 11u}}) {
        EXPECT_EQ(object(slot).texture_override(), 0x80400000u + type) << "type " << type;
        EXPECT_EQ(object(slot).anim_bank(), static_cast<std::int16_t>(40 + type)) << "type " << type;
    }
}

TEST_F(CommandListSceneTest, CommandsRunUntilAWaitOrAConversationAndTheListEndsWithTheSave) {
    // The test enters at state 100, past the set-up that would fill these slots, so the two actors
    // the list addresses are entered by hand.
    self().set_slots(2, 102);
    self().set_slots(5, 105);
    place(102, 2, 0, 0, 0);
    place(105, 5, 0, 0, 0);
    // Command 3 takes six values, eye then target; 7 takes an actor index and a parameter, 8 an
    // index, 6 one divisor, 1 a frame count, and 2 a row of message entries closed by -1. 9 names
    // no actor and lands on slots(5). The 12 is stepped over as one halfword, and 0 ends the list.
    list({3, 1, 2, 3, 4, 5, 6, 7, 2, -4, 8, 2, 9, 6, 50, 12, 1, 2,  // camera, actor commands, a skipped 12, wait 2
          2, 5, 6, -1,                                              // two conversations
          2, 7, -1, 0});
    self().set_state(100);
    run(kScene);
    EXPECT_EQ(self().state(), 200);
    EXPECT_EQ(std::make_tuple(camera().eye(0), camera().requested_eye(2), camera().target(2), camera().requested_target(0)),
              std::make_tuple(1.0f, 3.0f, 6.0f, 4.0f));
    // 7 and 8 both go to slots(2) within the one frame: the later 8 replaces the command, while
    // the -4 from the 7 stays as its parameter.
    EXPECT_EQ(std::make_tuple(actor_words(102).command(), actor_words(102).parameter()), std::make_tuple(8, -4.0f));
    EXPECT_EQ(actor_words(105).command(), 9);
    EXPECT_EQ(camera().target_divisors(1), 50.0f);
    run(kScene);
    run(kScene);
    EXPECT_EQ(self().state(), 201);
    run(kScene);
    EXPECT_EQ(self().state(), 100);
    run(kScene);
    EXPECT_EQ(self().state(), 150);
    // With page_after at 1 the conversation stays open and its entry is sent again in the next
    // frame; 0 lets it finish. That is why entry 5 is logged twice and entry 6 once.
    fakes.page_after = 1;
    run(kScene);
    fakes.page_after = 0;
    run(kScene);  // entry 5 over: two frames to entry 6
    EXPECT_EQ(self().state(), 151);
    run(kScene);
    run(kScene);
    EXPECT_EQ(self().state(), 150);
    run(kScene);
    EXPECT_EQ(self().state(), 100);
    EXPECT_EQ(calls(), (Calls{"message 18 5 240", "message 18 5 240", "message 18 6 240"}));
    run(kScene);
    run(kScene);
    EXPECT_EQ(self().state(), 100);  // one conversation, straight back to the loop
    run(kScene);
    EXPECT_EQ(self().state(), 9000);

    // In the saved slot, lives 0 become 2, 0x1 gains a bit and becomes 0x1001, and 0x77 is copied
    // as it is. The slot byte counts from zero: 1 picks element 1, which the warning below calls
    // slot 2.
    play().set_lives(0);
    play().set_progress_high(0x1);
    play().set_saved_values(17, 0x77);
    recomp::store_u8(rdram, game::kSaveSlotByte, 1);
    run(kScene);
    EXPECT_EQ(game::ScreenWindow(rdram, game::kScreenWindow).kind(), 5);
    run(kScene);
    EXPECT_EQ(self().state(), 9001);
    game::ScreenWindow(rdram, game::kScreenWindow).set_kind(0);
    run(kScene);
    // Reading the log also empties it, so the next check sees just the frame that writes the slot.
    calls();
    run(kScene);
    const game::SaveSlot slot = game::SaveSlot::element(rdram, game::kSaveSlots, 1);
    EXPECT_EQ(std::make_tuple(slot.started_progress(), slot.health(), slot.lives(), slot.progress_high(), slot.saved_values(17)),
              std::make_tuple(std::uint8_t{6}, std::uint16_t{25}, std::uint16_t{2}, 0x1001u, std::uint16_t{0x77}));
    EXPECT_EQ(calls(), (Calls{"enter saving"}));
    int frames = 0;
    while (self().state() == 9003) {
        run(kScene);
        frames++;
    }
    EXPECT_EQ(frames, 9);
    run(kScene);
    EXPECT_EQ(calls(), (Calls{"save thread", "fade music 180 0"}));
    EXPECT_EQ(std::make_tuple(fade().direction(), fade().duration()), std::make_tuple(std::uint8_t{2}, 180u));
    fade().set_state(3);
    // A failed save costs a warning but does not hold the scene back: mode 99 is still requested.
    recomp::store_s32(rdram, game::kSaveStatus, -2);
    testing::internal::CaptureStderr();
    run(kScene);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[WARN] Save slot 2 could not be saved: the data read back differs from the data written.\n");
    EXPECT_EQ(state().requested_mode(), 99);
    EXPECT_EQ(self().state(), 9006);
}

TEST_F(CommandListSceneTest, AListStartingWithItsEndGoesStraightToTheSave) {
    list({0});
    self().set_state(100);
    run(kScene);
    EXPECT_EQ(self().state(), 9000);
}

TEST_F(CommandListSceneTest, ADamagedListWithoutAStopIsCutOncePerFrame) {
    // 12 is skipped without ending the frame, so a list of nothing else offers no wait,
    // conversation or end. The command loop stops itself after 4096, half of what is filled here,
    // and stays in state 100 to carry on from there.
    for (std::uint32_t i = 0; i < 8192; i++) recomp::store_s16(rdram, game::kEventCommandList + 2 * i, 12);
    self().set_state(100);
    run(kScene);
    EXPECT_EQ(self().state(), 100);
    EXPECT_EQ(self().position(), 4096);
}

}  // namespace command_list_scene_test
}  // namespace
