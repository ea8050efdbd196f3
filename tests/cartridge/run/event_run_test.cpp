// Play's events and the player's special forms on their test stages (event_stages.hpp). On
// stage 9 the save point opens when its progress flag is set with the character inside its
// rectangle, A saves, and the save reaches the save file; the event controller spawns its
// trigger, talks when the trigger comes beside the character and waits for it to go away. A
// second run on stage 9 sets the flag that hands the controller over to the command-list scene,
// whose commands run and whose progress save reaches the save file before it leaves for the
// logo scene. On stage 10 the character flies as the stage-10 form up to the top of its climb,
// and the goal sequence ends the stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "run_plan.hpp"
#include "support/cartridge/event_stages.hpp"

namespace cartridge_runs {
namespace {
namespace event_runs {

using test::cartridge::kCommandListWait;
using test::cartridge::kEventStage;
using test::cartridge::kFormStage;

constexpr std::uint32_t kSavePointType = 150, kEventType = 151, kTriggerType = 47;
constexpr std::uint32_t kSavePointFlag = 0x80000;  // of the progress mask's low word
constexpr std::uint32_t kGoalFlag = 0x20000;       // progress bit 17: the stage-10 form's climb ends in its goal
constexpr std::uint16_t kCommandListFlag = 0x4000;
constexpr float kTriggerX = 150.0f, kTriggerY = 60.0f, kTriggerZ = -410.0f;
constexpr int kSaveMode = game::GameState::kSaveMessageMode, kLogoMode = 99;

// The first object in use of a type, if any.
std::optional<game::GameObject> object_of_type(const std::uint8_t* rdram, std::uint32_t type) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    for (std::uint32_t s = 0; s < game::kGameObjects.count(); s++) {
        const auto o = game::GameObject::element(m, game::kGameObjects, s);
        if (o.in_use() != 0 && o.type() == type) return o;
    }
    return std::nullopt;
}
int state_of_type(const std::uint8_t* rdram, std::uint32_t type) {
    const auto o = object_of_type(rdram, type);
    return o ? static_cast<int>(o->state()) : -1;
}
test::cartridge::RdramCondition in_state(std::uint32_t type, int state) {
    return [type, state](const std::uint8_t* rdram) {
        return game_state(rdram).current_mode() == kPlayMode && state_of_type(rdram, type) == state;
    };
}
test::cartridge::RdramCondition playing_on(std::uint32_t stage) {
    return [stage](const std::uint8_t* rdram) {
        return game_state(rdram).current_mode() == kPlayMode &&
               game::PlayState(const_cast<std::uint8_t*>(rdram), game::kPlayState).stage() == stage;
    };
}
// The current character's object.
std::optional<game::GameObject> character(std::uint8_t* rdram) {
    const game::PlayState play(rdram, game::kPlayState);
    const std::int16_t slot = game::CharacterRecord::element(rdram, game::kCharacterRecords, play.current_character()).object_slot();
    if (slot < 0 || slot >= static_cast<std::int16_t>(game::kGameObjects.count())) return std::nullopt;
    return game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
}
void place_trigger(std::uint8_t* rdram, bool beside_character) {
    const auto trigger = object_of_type(rdram, kTriggerType);
    const auto c = character(rdram);
    if (!trigger || !c) return;
    for (std::uint32_t i = 0; i < 3; i++) {
        const float away[3] = {kTriggerX, kTriggerY, kTriggerZ};
        trigger->set_pos(i, beside_character ? c->pos(i) : away[i]);
    }
}
void set_progress_low(std::uint8_t* rdram, std::uint32_t bits) {
    const game::PlayState play(rdram, game::kPlayState);
    play.set_progress_low(play.progress_low() | bits);
}

// The watch of play, and with it the character object's sequence step and the play result byte
// (as two more name-value pairs: "form-step", "play-kind").
std::string event_watch(const std::uint8_t* rdram) {
    // While play saves (the current mode reads 2000) its line goes on: the word kept at entering
    // holds the current mode in its high half (and the requested one in its low half).
    const bool saving_from_play = game_state(rdram).current_mode() == game::GameState::kSaveMessageMode &&
                                  (recomp::load_u32(rdram, game::kModeBeforeSave) >> 16) == static_cast<std::uint32_t>(kPlayMode);
    std::string line = saving_from_play ? play_watch(rdram) : menu_watch(rdram);
    if (line.rfind("play ", 0) != 0) return line;
    auto* m = const_cast<std::uint8_t*>(rdram);
    const auto c = character(m);
    const int step = c ? int{game::PlayerObject(m, c->address()).sequence_step()} : -1;
    return line + " form-step " + std::to_string(step) + " play-kind " +
           std::to_string(game::PlayState(m, game::kPlayState).play_kind()) + " window " +
           std::to_string(game::MessageWindow(m, game::kMessageWindow).state()) + " layout " +
           std::to_string(game::ScreenWindow(m, game::kScreenWindow).kind());
}

// A pressed once each page of a conversation is complete, while the object of that type is in that
// state: the entry on this cartridge has two pages.
void append_page_presses(std::vector<ScriptedPress>& script, std::uint32_t type, int state, const std::string& name) {
    const test::cartridge::RdramCondition page_complete = [type, state](const std::uint8_t* rdram) {
        return in_state(type, state)(rdram) &&
               game::MessageWindow(const_cast<std::uint8_t*>(rdram), game::kMessageWindow).state() ==
                   game::MessageWindow::kComplete;
    };
    for (int page = 1; page <= 2; page++) {
        script.push_back({10, kA, 0, 0, 0, page_complete, name + "-page-" + std::to_string(page)});
        script.push_back({16, 0});
    }
}

// ---- stage 9: the save point, then the event's trigger

constexpr int kSavePointFrames = 700;
RunPlan save_point_plan() {
    RunPlan plan = stage_play_plan(kEventStage, kSavePointFrames);
    plan.watch = event_watch;
    plan.expected_modes.insert(plan.expected_modes.end(), {kSaveMode, kPlayMode});
    plan.pokes.push_back({5, playing_on(kEventStage),
                          [](std::uint8_t* rdram) {
                              set_progress_low(rdram, kSavePointFlag);
                              recomp::store_u32(rdram, game::kSavePointPage, test::cartridge::save_point_page());
                          },
                          "arm-save-point"});
    plan.pokes.push_back({10, in_state(kSavePointType, 52), [](std::uint8_t* rdram) { place_trigger(rdram, true); },
                          "trigger-beside-character"});
    plan.pokes.push_back({10, in_state(kEventType, 20), [](std::uint8_t* rdram) { place_trigger(rdram, false); },
                          "trigger-away"});
    std::vector<ScriptedPress> in_play = {{10, kA, 0, 0, 0, in_state(kSavePointType, 6), "save-dialog-choice"}, {16, 0}};
    append_page_presses(in_play, kEventType, 15, "trigger-talks");
    plan.script = road_into_play_then(in_play);
    return plan;
}
const RunPlan kSavePointRun = save_point_plan();

// ---- stage 9: the command-list scene and its progress save

// Some 360 frames into the scene it has saved and faded out, about 140 before the run's end.
constexpr int kProgressSaveFrames = 700;
RunPlan progress_save_plan() {
    RunPlan plan = stage_play_plan(kEventStage, kProgressSaveFrames);
    plan.name = "PlayStage9ProgressSave";
    plan.watch = event_watch;
    // The scene saves (mode 2000 from then on) and leaves for the logo scene, where the run ends
    // (its frames counted from play's first, as the plan's are).
    plan.expected_modes.insert(plan.expected_modes.end(), {kSaveMode, kLogoMode});
    plan.pokes.push_back({5, in_state(kEventType, 10),
                          [](std::uint8_t* rdram) {
                              const game::PlayState play(rdram, game::kPlayState);
                              play.set_saved_values(0, static_cast<std::uint16_t>(play.saved_values(0) | kCommandListFlag));
                          },
                          "hand-over"});
    std::vector<ScriptedPress> in_play;
    append_page_presses(in_play, kEventType, 150, "command-list-talks");
    plan.script = road_into_play_then(in_play);
    return plan;
}
const RunPlan kProgressSaveRun = progress_save_plan();

// ---- stage 10: the stage-10 form

constexpr int kFormFrames = 500;
RunPlan form_plan() {
    RunPlan plan = stage_play_plan(kFormStage, kFormFrames);
    plan.watch = event_watch;
    plan.pokes.push_back({0, playing_on(kFormStage), [](std::uint8_t* rdram) { set_progress_low(rdram, kGoalFlag); },
                          "goal-flag"});
    return plan;
}
const RunPlan kFormRun = form_plan();

INSTANTIATE_TEST_SUITE_P(EventsAndForms, CartridgeRun, ::testing::Values(&kSavePointRun, &kProgressSaveRun, &kFormRun),
                         [](const ::testing::TestParamInfo<const RunPlan*>& info) { return info.param->name; });

using PlayStage9 = OneRun<kSavePointRun>;
using PlayStage9ProgressSave = OneRun<kProgressSaveRun>;
using PlayStage10 = OneRun<kFormRun>;

SlotContents saved_slot(const RunResult& run, std::uint32_t n) {
    const std::vector<std::uint8_t> saved = test::read_file(save_path(run.folder));
    return test::cartridge::slot_of(saved, n);
}
constexpr std::uint64_t kFlagAfterTheScene = 1ull << 44;  // bit 0x1000 of the progress mask's high word

// The save point: armed by its flag with the character inside its rectangle, it stops the
// character and opens (states 1, 4), waits for A (6), saves (7: the game mode reads 2000 from
// then on; 8: the save thread), closes (10) and waits for the character to go away (52). The save
// file then holds the new game's slot as the save point wrote it (progress 1, 25 hit points, the
// lives raised to 2, the progress mask with the point's flag) and the other slots as they were.
TEST_F(PlayStage9, TheSavePointOpensSavesToTheSaveFileAndCloses) {
    ASSERT_EQ(run().lines("poke").size(), 4u) << "not every poke was made" << output();
    const std::map<int, PlayFrame> frames = play_frames(run(), kEventStage);
    ASSERT_GE(frames.size(), static_cast<std::size_t>(kSavePointFrames - 5)) << output();
    const std::vector<int> seen = states_of(play_updates(run(), kEventStage), "save-point");
    EXPECT_TRUE(in_order(seen, {0, 1, 4, 6, 7, 8, 10, 52})) << listed(seen);
    EXPECT_EQ(frames.rbegin()->second.state("save-point"), 52) << "the point re-armed while the character stood at it";
    bool saved_from_play = false;
    for (const auto& [n, f] : frames) saved_from_play = saved_from_play || (f.game_mode == kSaveMode && f.state("save-point") == 7);
    EXPECT_TRUE(saved_from_play) << "the save point did not save through the save thread";

    ASSERT_TRUE(std::filesystem::exists(save_path(run().folder))) << output();
    const SlotContents got = saved_slot(run(), kErasedSlot);
    EXPECT_EQ(got.progress, 1);
    EXPECT_EQ(got.health, 25);
    EXPECT_EQ(got.lives, 2);
    EXPECT_EQ(got.flags, std::uint64_t{kSavePointFlag});
    for (std::uint32_t n : {0u, 2u, 3u}) {
        EXPECT_EQ(saved_slot(run(), n).progress, kStartingSlots[n].progress) << "slot " << n;
        EXPECT_EQ(saved_slot(run(), n).flags, kStartingSlots[n].flags) << "slot " << n;
    }
}

// The event of play: the first scene's controller outside its scene spawns its trigger (5, then
// 10), talks when the trigger stands beside the character (15: the framed conversation's two
// pages, A on each once complete), waits (20) until the trigger is away and waits again (10).
TEST_F(PlayStage9, TheEventTalksWhenItsTriggerIsNearAndRearmsWhenItIsAway) {
    const std::map<int, PlayFrame> frames = play_frames(run(), kEventStage);
    ASSERT_FALSE(frames.empty()) << output();
    const std::vector<int> seen = states_of(play_updates(run(), kEventStage), "event");
    EXPECT_TRUE(in_order(seen, {5, 10, 15, 20, 10})) << listed(seen);
    for (const std::string page : {"trigger-talks-page-1", "trigger-talks-page-2"}) {
        const auto whens = run().lines("when");
        EXPECT_TRUE(std::any_of(whens.begin(), whens.end(), [&](const auto& w) { return w.at(2) == page; }))
            << page << " was not reached";
    }
    EXPECT_EQ(frames.rbegin()->second.state("event"), 10);
}

// The command-list scene: the flag hands the controller over (its state starts again at 0), the
// scene sets up (1), runs its commands (100), waits its 20 frames (201), shows its conversation
// (150, back to the list), then saves (9000 to 9005: the layout's close, the slot written, the save
// thread, the fade) and leaves for the logo scene. The save file holds the slot as the scene wrote
// it: progress 6, 25 hit points, the lives raised to 2, the mask with the scene's flag.
TEST_F(PlayStage9ProgressSave, TheCommandListRunsItsStepsAndTheProgressSaveReachesTheSaveFile) {
    const std::map<int, PlayFrame> frames = play_frames(run(), kEventStage);
    ASSERT_FALSE(frames.empty()) << output();
    const std::vector<int> seen = states_of(play_updates(run(), kEventStage), "event");
    EXPECT_TRUE(in_order(seen, {10, 0, 1, 100, 200, 201, 100, 150, 9000, 9001, 9002, 9003, 9004, 9005})) << listed(seen);
    int waiting = 0;
    for (const auto& [n, f] : frames) waiting += f.state("event") == 201 ? 1 : 0;
    EXPECT_NEAR(waiting, kCommandListWait, 2) << "the list's wait";

    ASSERT_TRUE(std::filesystem::exists(save_path(run().folder))) << output();
    const SlotContents got = saved_slot(run(), kErasedSlot);
    EXPECT_EQ(got.progress, 6);
    EXPECT_EQ(got.health, 25);
    EXPECT_EQ(got.lives, 2);
    EXPECT_EQ(got.flags, kFlagAfterTheScene);
    EXPECT_EQ(saved_slot(run(), 0).flags, kStartingSlots[0].flags);
}

// The stage-10 form: the character enters stage 10 as the form (type 7, its own behaviour), which
// climbs 1.5 a frame on its cone (radius 600 about the centre) until it passes the top height;
// with the goal's flag set it stops there in mode 15, its goal sequence steps 0, 20, 10, 30 and 40
// and hands the stage's result over (play kind 2), and play goes on on the small stage.
TEST_F(PlayStage10, TheFormClimbsToTheTopAndItsGoalSequenceEndsTheStage) {
    ASSERT_EQ(run().lines("poke").size(), 2u) << output();
    const std::map<int, PlayFrame> frames = play_frames(run(), kFormStage);
    ASSERT_GE(frames.size(), 100u) << output();
    int goal_at = -1;
    float last_y = -1e9f;
    for (const auto& [n, f] : frames) {
        if (goal_at < 0 && f.mode == 15) goal_at = n;
        if (f.mode == 0 && n > 2) {
            EXPECT_NEAR(std::hypot(f.pos[0], f.pos[2]), 600.0f, 0.5f) << "frame " << n << " off the cone";
            EXPECT_GE(f.pos[1], last_y) << "frame " << n << ": the form does not climb";
            last_y = f.pos[1];
        }
    }
    std::vector<int> steps;
    for (const PlayFrame& f : play_updates(run(), kFormStage)) {
        if (f.mode == 15 && (steps.empty() || steps.back() != f.state("form-step"))) steps.push_back(f.state("form-step"));
    }
    ASSERT_GE(goal_at, 0) << "the form never reached its goal";
    EXPECT_GT(frames.at(goal_at).pos[1], test::cartridge::kStage10TopHeight);
    EXPECT_TRUE(in_order(steps, {0, 20, 10, 30, 40})) << listed(steps);
    EXPECT_EQ(steps.back(), 40);
    EXPECT_EQ(frames.rbegin()->second.state("play-kind"), 2) << "the goal's result";
    EXPECT_EQ(play_frames(run()).rbegin()->second.stage, static_cast<int>(test::cartridge::kPlayStage))
        << "play did not go on on the small stage after the stage";
}

}  // namespace event_runs
}  // namespace
}  // namespace cartridge_runs
