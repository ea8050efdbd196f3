// The actor families' stage (actor_family_stage.hpp): one of each family of pickups, the box, the
// talking family, the actors and the creatures play for 600 frames while the character walks to
// the talking character, talks with it through its pages, walks off and comes back for its second
// talk.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "recompiled/world_records.hpp"
#include "run_plan.hpp"
#include "support/cartridge/actor_family_stage.hpp"

namespace cartridge_runs {
namespace {
namespace actor_family_run {

using test::cartridge::kActorFamilyStage;

constexpr int kActorFamilyFrames = 600;
constexpr std::int16_t kDown = 32767;

// In play on the actor families' stage.
bool on_the_actor_family_stage(const std::uint8_t* rdram) {
    return game_state(rdram).current_mode() == kPlayMode &&
           game::PlayState(const_cast<std::uint8_t*>(rdram), game::kPlayState).stage() == kActorFamilyStage;
}
// A conversation shows a whole page and waits for the advance press.
bool page_waits(const std::uint8_t* rdram) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    return recomp::load_u8(rdram, game::kConversationRunning) == 1 &&
           game::MessageConversation(m, game::kMessageConversation).mode() != game::MessageConversation::kFramedWaiting &&
           game::MessageWindow(m, game::kMessageWindow).state() == game::MessageWindow::kComplete;
}
bool no_conversation(const std::uint8_t* rdram) { return recomp::load_u8(rdram, game::kConversationRunning) == 0; }

// Pressing A (the advance) on a page that waits, then letting go; the stick held as given.
std::vector<ScriptedPress> advance_page(const std::string& name, std::int16_t stick_y) {
    return {{0, kA, 0, 0, stick_y, page_waits, name}, {6, 0, 0, 0, stick_y}};
}

RunPlan actor_family_plan() {
    RunPlan plan = stage_play_plan(kActorFamilyStage, kActorFamilyFrames);
    std::vector<ScriptedPress> in_play = {{60, 0, 0, 0, kUp, on_the_actor_family_stage, "on-the-actor-family-stage"}};
    for (int page = 1; page <= test::cartridge::kFirstTalkPages; page++) {
        const auto press = advance_page("first-talk-page-" + std::to_string(page), kUp);
        in_play.insert(in_play.end(), press.begin(), press.end());
    }
    // Off beyond the leave distance and back for the second talk.
    in_play.push_back({0, 0, 0, 0, kDown, no_conversation, "first-talk-over"});
    in_play.push_back({45, 0});
    in_play.push_back({20, 0, 0, 0, kUp});
    for (int page = 1; page <= test::cartridge::kAgainTalkPages; page++) {
        const auto press = advance_page("second-talk-page-" + std::to_string(page), kUp);
        in_play.insert(in_play.end(), press.begin(), press.end());
    }
    in_play.push_back({0, 0, 0, 0, 0, no_conversation, "second-talk-over"});
    plan.script = road_into_play_then(in_play);
    return plan;
}
const RunPlan kActorFamilyRun = actor_family_plan();

INSTANTIATE_TEST_SUITE_P(ActorFamilies, CartridgeRun, ::testing::Values(&kActorFamilyRun),
                         [](const ::testing::TestParamInfo<const RunPlan*>& info) { return info.param->name; });

using PlayStage8 = OneRun<kActorFamilyRun>;

// The things that keep their first state until something touches them (the walk passes none).
const std::set<std::string, std::less<>> kWaitForATouch = {"spinning-pickup", "message-pickup"};

// Each placed thing is there on the stage's first frames, and each with states leaves its first.
TEST_F(PlayStage8, EachActorFamilyIsPlacedAndLeavesItsFirstState) {
    EXPECT_EQ(run().out.find("is not built yet"), std::string::npos) << output();
    EXPECT_EQ(run().err.find("is not built yet"), std::string::npos) << output();
    const std::map<int, PlayFrame> frames = play_frames(run(), kActorFamilyStage);
    ASSERT_GE(frames.size(), static_cast<std::size_t>(kActorFamilyFrames - 5)) << "the stage was not watched" << output();
    const auto& things = test::cartridge::find_test_stage(kActorFamilyStage)->things;
    const PlayFrame& first = frames.begin()->second;
    std::map<std::string, bool> left_first;
    for (const auto& [n, f] : frames) {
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

// The walk brings the character within the talking character's distance: its talk opens its
// conversation of the first meeting (the talk's condition not met: result 1, two pages), the
// stage's met mask takes its bit, the presses step the pages, and once the character has walked off
// and come back the second talk (result 3, one page) opens.
TEST_F(PlayStage8, TalkingToTheNpcOpensItsMessageAndItsTalkProgresses) {
    using test::cartridge::kAgainTalkPages;
    using test::cartridge::kFirstTalkPages;
    const std::map<int, PlayFrame> frames = play_frames(run(), kActorFamilyStage);
    ASSERT_FALSE(frames.empty()) << output();
    EXPECT_EQ(frames.begin()->second.state("met-bits") & test::cartridge::kTalkerBit, 0) << "met before the talk";
    int first_talk = -1, first_talk_second_page = -1, second_talk = -1;
    std::set<int> npc_states;
    for (const auto& [n, f] : frames) {
        npc_states.insert(f.state("talking-npc"));
        const bool open = f.state("conversation") == 1;
        if (first_talk < 0 && open && f.state("talk-result") == 1 && f.state("conversation-pages") == kFirstTalkPages) {
            first_talk = n;
            EXPECT_NE(f.state("met-bits") & test::cartridge::kTalkerBit, 0) << "frame " << n << ": the meeting is not recorded";
        }
        if (first_talk >= 0 && first_talk_second_page < 0 && f.state("talk-page") == 2) first_talk_second_page = n;
        if (first_talk_second_page >= 0 && second_talk < 0 && open && f.state("talk-result") == 3 &&
            f.state("conversation-pages") == kAgainTalkPages) {
            second_talk = n;
        }
    }
    EXPECT_GE(first_talk, 0) << "the first talk's conversation never opened" << output();
    EXPECT_GE(first_talk_second_page, 0) << "the first talk never showed its second page" << output();
    EXPECT_GE(second_talk, 0) << "the second talk's conversation never opened" << output();
    for (int state : {10, 11, 12}) EXPECT_TRUE(npc_states.contains(state)) << "the talking character never was in state " << state;
    EXPECT_EQ(frames.rbegin()->second.state("conversation"), 0) << "the last conversation is still open";
}

}  // namespace actor_family_run
}  // namespace
}  // namespace cartridge_runs
