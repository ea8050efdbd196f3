// The actor families' stage (actor_family_stage.hpp): one of each family of pickups, the box, the
// talking family, the actors and the creatures play for 600 frames while the character walks to
// the talking character, talks with it through its pages, walks off and comes back for its second
// talk, and the box opens with its item; then the character's third talk turns the talking
// character into its exit, which leaves for stage 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "recompiled/actors_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/character_input.hpp"
#include "run_plan.hpp"
#include "support/cartridge/actor_family_stage.hpp"
#include "support/cartridge/creature_pair_stage.hpp"

namespace cartridge_runs {
namespace {
namespace actor_family_run {

using test::cartridge::kActorFamilyStage;
using test::cartridge::kCreaturePairStage;

// The stage's 600 frames, and the frames the character then takes for its third talk, whose
// condition is met: the talking character turns into its exit, which fades the screen out and
// leaves for stage 3 (the character's destination 3 is the creature pair's stage).
constexpr int kActorFamilyFrames = 600, kExitFrames = 800;
constexpr int kThirdTalkAfter = 150;  // frames after the box's item before the character walks off again
constexpr std::int16_t kDown = 32767;
constexpr std::uint32_t kAdvanceAction = 15;  // the conversation's advance (A)
// The progress flag the third talk's condition asks for (low word), set once the second talk is over.
constexpr std::uint32_t kTalkConditionFlag = 0x00000200;

// In play on the actor families' stage.
bool on_the_actor_family_stage(const std::uint8_t* rdram) {
    return game_state(rdram).current_mode() == kPlayMode &&
           game::PlayState(const_cast<std::uint8_t*>(rdram), game::kPlayState).stage() == kActorFamilyStage;
}
// A conversation shows a page in the window state given (revealing: the advance press shows the
// rest at once; whole: it turns to the next page), and the advance is not locked (a talk's page
// event locks it while its sound chain runs).
template <std::int16_t WindowState>
bool page_shown(const std::uint8_t* rdram) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    const auto input = game::current_character_input(m);
    return recomp::load_u8(rdram, game::kConversationRunning) == 1 &&
           game::MessageConversation(m, game::kMessageConversation).mode() != game::MessageConversation::kFramedWaiting &&
           game::MessageWindow(m, game::kMessageWindow).state() == WindowState && input && input->lock(kAdvanceAction) == 0;
}
bool no_conversation(const std::uint8_t* rdram) { return recomp::load_u8(rdram, game::kConversationRunning) == 0; }
// The talking character's state (-1 while none runs its talk).
int talker_state(const std::uint8_t* rdram) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    for (std::uint32_t s = 0; s < game::kGameObjects.count(); s++) {
        const auto o = game::GameObject::element(m, game::kGameObjects, s);
        if (o.in_use() != 0 && o.callback() == game::address_of::func_8003A8A0) return o.state();
    }
    return -1;
}
// The first object in use whose behaviour is that function.
std::optional<game::GameObject> object_running(const std::uint8_t* rdram, std::uint32_t callback) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    for (std::uint32_t s = 0; s < game::kGameObjects.count(); s++) {
        const auto o = game::GameObject::element(m, game::kGameObjects, s);
        if (o.in_use() != 0 && o.callback() == callback) return o;
    }
    return std::nullopt;
}
// The box open and its item gone, its conversation over.
bool box_item_over(const std::uint8_t* rdram) {
    const auto box = object_running(rdram, game::address_of::func_80039254);
    return box && box->state() == 99 && !object_running(rdram, game::address_of::func_800385C0) &&
           !object_running(rdram, game::address_of::func_80039000) && no_conversation(rdram);
}
// The character placed on the walk to the talking character, at z.
constexpr float kTalkerLeftZ = 60.0f, kTalkerBesideZ = 10.0f;  // 170 and 120 from it
void place_character(std::uint8_t* rdram, float z) {
    const game::PlayState play(rdram, game::kPlayState);
    const std::int16_t slot = game::CharacterRecord::element(rdram, game::kCharacterRecords, play.current_character()).object_slot();
    if (slot < 0 || slot >= static_cast<std::int16_t>(game::kGameObjects.count())) return;
    const auto o = game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
    o.set_pos(0, static_cast<float>(test::cartridge::kTalkerX));
    o.set_pos(2, z);
}
// The talking character waits for the character again (the character beyond its leave distance).
bool talker_waits(const std::uint8_t* rdram) { return talker_state(rdram) == 10 && no_conversation(rdram); }
std::uint16_t talk_result(const std::uint8_t* rdram) {
    return game::ShrinkTalkBlock(const_cast<std::uint8_t*>(rdram), game::kShrinkTalkBlock).result();
}

// A talk of `pages` pages: each page revealing is shown at once, then turned, by A; the stick held.
void talk_through(std::vector<ScriptedPress>& script, const std::string& talk, int pages, std::int16_t stick_y = kUp) {
    for (int page = 1; page <= pages; page++) {
        const std::string name = talk + "-page-" + std::to_string(page);
        script.push_back({0, kA, 0, 0, stick_y, page_shown<game::MessageWindow::kRevealing>, name + "-shown"});
        script.push_back({4, 0, 0, 0, stick_y});
        script.push_back({0, kA, 0, 0, stick_y, page_shown<game::MessageWindow::kComplete>, name + "-turned"});
        script.push_back({4, 0, 0, 0, stick_y});
    }
}
// The talk over, the character walks back beyond the leave distance and, once the talking
// character waits again, returns.
void walk_off_and_back(std::vector<ScriptedPress>& script, const std::string& talk) {
    script.push_back({0, 0, 0, 0, 0, no_conversation, talk + "-over"});
    script.push_back({0, 0, 0, 0, kDown});
    script.push_back({0, 0, 0, 0, kUp, talker_waits, talk + "-left"});
}

RunPlan actor_family_plan() {
    RunPlan plan = stage_play_plan(kActorFamilyStage, kActorFamilyFrames + kExitFrames);
    std::vector<ScriptedPress> in_play = {{60, 0, 0, 0, kUp, on_the_actor_family_stage, "on-the-actor-family-stage"}};
    talk_through(in_play, "first-talk", test::cartridge::kFirstTalkPages);
    walk_off_and_back(in_play, "first-talk");
    talk_through(in_play, "second-talk", test::cartridge::kAgainTalkPages);
    // Then the box opens (a poke gives it its option to open by itself): its camera rig turns the
    // view onto it, and its item's conversation opens (the character standing). The rig leaves the
    // camera turned, so the character's last walk off and back is pokes of its place.
    in_play.push_back({0, 0, 0, 0, 0, no_conversation, "second-talk-over"});
    talk_through(in_play, "box-item", test::cartridge::kBoxItemPages, 0);
    in_play.push_back({0, 0, 0, 0, 0, no_conversation, "box-item-over"});
    // The third talk's last page fires its page event: the advance is locked while the event's
    // sound chain runs, the conversation ends meanwhile and the talk opens it again; once the
    // advance is free its page, shown whole by then, is turned.
    talk_through(in_play, "third-talk", test::cartridge::kMetTalkPages, 0);
    in_play.push_back({0, kA, 0, 0, 0, page_shown<game::MessageWindow::kComplete>, "third-talk-again-turned"});
    in_play.push_back({4, 0});
    in_play.push_back({0, 0, 0, 0, 0, no_conversation, "third-talk-over"});
    plan.script = road_into_play_then(in_play);
    // Once the second talk's query has answered (result 3, met again, the condition not met),
    // the talk's condition is met: its flag in the talk's condition and in the progress flags.
    plan.pokes.push_back({0, [](const std::uint8_t* rdram) { return talk_result(rdram) == 3 && no_conversation(rdram); },
                          [](std::uint8_t* rdram) {
                              game::TalkCondition::element(rdram, game::kTalkConditions, test::cartridge::kTalkerTalk)
                                  .set_low(kTalkConditionFlag);
                              const game::PlayState play(rdram, game::kPlayState);
                              play.set_progress_low(play.progress_low() | kTalkConditionFlag);
                          },
                          "talk-condition-met"});
    plan.pokes.push_back({0, [](const std::uint8_t* rdram) { return talk_result(rdram) == 3 && talker_state(rdram) == 12; },
                          [](std::uint8_t* rdram) {
                              if (const auto box = object_running(rdram, game::address_of::func_80039254)) {
                                  const game::OpeningBoxWords words(rdram, box->address());
                                  words.set_options(words.options() | game::OpeningBoxWords::kOpensItself);
                              }
                          },
                          "box-opens"});
    // After the stage's 600 frames, the character beyond the leave distance, then beside the
    // talking character again.
    plan.pokes.push_back({kThirdTalkAfter, box_item_over, [](std::uint8_t* rdram) { place_character(rdram, kTalkerLeftZ); },
                          "character-walks-off"});
    plan.pokes.push_back({0, [](const std::uint8_t* rdram) { return talker_state(rdram) == 10; },
                          [](std::uint8_t* rdram) { place_character(rdram, kTalkerBesideZ); }, "character-comes-back"});
    return plan;
}
const RunPlan kActorFamilyRun = actor_family_plan();

INSTANTIATE_TEST_SUITE_P(ActorFamilies, CartridgeRun, ::testing::Values(&kActorFamilyRun),
                         [](const ::testing::TestParamInfo<const RunPlan*>& info) { return info.param->name; });

using PlayStage8 = OneRun<kActorFamilyRun>;

// The things that keep their first state until something touches them (the walk passes none).
const std::set<std::string, std::less<>> kWaitForATouch = {"spinning-pickup", "message-pickup"};

// Each placed thing is there on the stage's first frame, and each with states leaves its first
// within the stage's 600 frames.
TEST_F(PlayStage8, EachActorFamilyIsPlacedAndLeavesItsFirstState) {
    EXPECT_EQ(run().out.find("is not built yet"), std::string::npos) << output();
    EXPECT_EQ(run().err.find("is not built yet"), std::string::npos) << output();
    const std::map<int, PlayFrame> frames = play_frames(run(), kActorFamilyStage);
    ASSERT_GE(frames.size(), static_cast<std::size_t>(kActorFamilyFrames)) << "the stage was not watched" << output();
    const auto& things = test::cartridge::find_test_stage(kActorFamilyStage)->things;
    const PlayFrame& first = frames.begin()->second;
    std::map<std::string, bool> left_first;
    for (const auto& [n, f] : frames) {
        if (n >= kActorFamilyFrames) break;
        EXPECT_EQ(f.game_mode, kPlayMode) << "frame " << n;
        for (const auto& thing : things) {
            if (f.state(thing.name) > 0) left_first[std::string(thing.name)] = true;
        }
    }
    for (const auto& thing : things) {
        EXPECT_NE(first.state(thing.name), -1) << thing.name << " is not there on the stage's first frame";
        if (kWaitForATouch.contains(thing.name)) continue;
        EXPECT_TRUE(left_first[std::string(thing.name)]) << thing.name << " never left its first state";
    }
}

// The box lands and opens by itself: its camera rig turns the view onto it (camera mode 12), its
// item rises out of it (the item's states 0, 5, 10: its grant), shows its conversation (15) and then, the camera
// given back, flies to the character and is freed; the box stays open.
TEST_F(PlayStage8, TheBoxOpensWithItsCameraAndItsItemFliesToTheCharacter) {
    const std::map<int, PlayFrame> frames = play_frames(run(), kActorFamilyStage);
    ASSERT_FALSE(frames.empty()) << output();
    std::set<int> box_states, item_states;
    for (const PlayFrame& f : play_updates(run(), kActorFamilyStage)) {
        box_states.insert(f.state("opening-box"));
        item_states.insert(f.state("box-item"));
    }
    bool rig_with_box_mode = false, item_gone_after_its_talk = false, item_conversation = false;
    for (const auto& [n, f] : frames) {
        if (f.state("camera-rig") != -1 && f.state("camera-mode") == static_cast<int>(test::cartridge::kBoxCameraMode)) {
            rig_with_box_mode = true;
        }
        if (f.state("box-item") == 15 && f.state("conversation") == 1 &&
            f.state("conversation-pages") == test::cartridge::kBoxItemPages) {
            item_conversation = true;
        }
        if (item_conversation && f.state("box-item") == -1 && f.state("camera-rig") == -1) item_gone_after_its_talk = true;
    }
    for (int state : {3, 10, 99}) EXPECT_TRUE(box_states.contains(state)) << "the box never was in state " << state;
    for (int state : {0, 5, 10, 15}) EXPECT_TRUE(item_states.contains(state)) << "the item never was in state " << state;
    EXPECT_TRUE(rig_with_box_mode) << "the camera rig never held the box's camera mode";
    EXPECT_TRUE(item_conversation) << "the item's conversation never opened" << output();
    EXPECT_TRUE(item_gone_after_its_talk) << "the item and the rig were not freed after its conversation";
    EXPECT_NE(frames.rbegin()->second.state("camera-mode"), static_cast<int>(test::cartridge::kBoxCameraMode));
}

// The walk brings the character within the talking character's distance: its first talk opens
// its conversation of a first meeting whose condition is not met (result 1, two pages), the stage's
// met mask takes its bit and the presses turn the pages; walked off and back, the second talk
// opens that of a meeting again (result 3, one page). Once the condition is met, the third talk
// (result 2) records it in the condition-talk mask, and the talking character becomes its exit:
// the fade-out exit fades the screen and the game leaves for stage 3.
TEST_F(PlayStage8, TalkingToTheNpcOpensItsMessageAndItsTalkProgresses) {
    using test::cartridge::kAgainTalkPages;
    using test::cartridge::kFirstTalkPages;
    using test::cartridge::kMetTalkPages;
    using test::cartridge::kTalkerBit;
    const std::map<int, PlayFrame> frames = play_frames(run(), kActorFamilyStage);
    ASSERT_FALSE(frames.empty()) << output();
    EXPECT_EQ(frames.begin()->second.state("met-bits") & kTalkerBit, 0) << "met before the talk";
    // The talks in order: result, pages of its conversation.
    const std::pair<int, int> talks[] = {{1, kFirstTalkPages}, {3, kAgainTalkPages}, {2, kMetTalkPages}};
    std::size_t next = 0;
    int first_talk_last_page = 0, exit_states = 0;
    for (const auto& [n, f] : frames) {
        const bool open = f.state("conversation") == 1;
        if (next < std::size(talks) && open && f.state("talk-result") == talks[next].first &&
            f.state("conversation-pages") == talks[next].second) {
            EXPECT_NE(f.state("met-bits") & kTalkerBit, 0) << "frame " << n << ": the meeting is not recorded";
            EXPECT_EQ(f.state("condition-bits") & kTalkerBit, next == 2 ? kTalkerBit : 0) << "frame " << n;
            next++;
        }
        if (next == 1) first_talk_last_page = std::max(first_talk_last_page, f.state("talk-page"));
        // The exit's states after the last talk: the fade started (1), over (2), the leave asked for (10).
        if (next == std::size(talks) && !open && f.state("talking-npc") == 10) exit_states++;
    }
    EXPECT_EQ(next, std::size(talks)) << "talk " << next + 1 << "'s conversation never opened" << output();
    EXPECT_GE(first_talk_last_page, kFirstTalkPages) << "the first talk's pages were not all shown";
    EXPECT_GT(exit_states, 0) << "the talking character's exit never asked to leave" << output();
    // The exit's leave: the game plays on, on stage 3.
    EXPECT_FALSE(play_frames(run(), kCreaturePairStage).empty()) << "the exit did not lead to stage 3" << output();
}

}  // namespace actor_family_run
}  // namespace
}  // namespace cartridge_runs
