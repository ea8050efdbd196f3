// The race on stage 6 (race_stage.hpp). The stage loader spawns the race's host and the
// character enters as the racing form. The host announces the race (the rival's intro run, the
// race camera), counts down with its four pictures, times the race and judges who crossed the
// finish line first, shows the finish and the times, and closes with the result's message.
// In the first race the character drives off at the start signal and beats the slow rival: the
// host hands out its prize and keeps the new record. In the faster race (progress bit 13: seven
// course markers, the rival of level 3) the character waits until the rival has crossed, then
// drives over the line: the race is lost, the host sets the character's end of the race, and play
// goes on on the small stage. The time trial (progress bit 25) runs without a rival or an intro
// and ends the same way.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "recompiled/player_records.hpp"
#include "recompiled/stages_records.hpp"
#include "run_plan.hpp"
#include "support/cartridge/race_stage.hpp"

namespace cartridge_runs {
namespace {
namespace race_runs {

using test::cartridge::kRaceStage;
constexpr std::uint16_t kIntroHeard = 0x0001;  // of the stage's saved values

// The host: the first object in use that runs its behaviour.
std::optional<game::GameObject> host(const std::uint8_t* rdram) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    for (std::uint32_t s = 0; s < game::kGameObjects.count(); s++) {
        const auto o = game::GameObject::element(m, game::kGameObjects, s);
        if (o.in_use() != 0 && o.callback() == game::address_of::func_800796A0) return o;
    }
    return std::nullopt;
}
std::int32_t host_word(const std::uint8_t* rdram, std::uint32_t word) {
    const auto o = host(rdram);
    return o ? recomp::load_s32(rdram, o->address() + word) : -1;
}
bool racing(const std::uint8_t* rdram) {
    return game_state(rdram).current_mode() == kPlayMode &&
           game::PlayState(const_cast<std::uint8_t*>(rdram), game::kPlayState).stage() == kRaceStage;
}
test::cartridge::RdramCondition host_in(int state) {
    return [state](const std::uint8_t* rdram) { return racing(rdram) && host_word(rdram, game::GameObject::kState) == state; };
}
test::cartridge::RdramCondition host_shows(int display) {
    return [display](const std::uint8_t* rdram) {
        return racing(rdram) && host_word(rdram, test::cartridge::kHostDisplayWord) == display;
    };
}
bool page_complete(const std::uint8_t* rdram) {
    return game::MessageWindow(const_cast<std::uint8_t*>(rdram), game::kMessageWindow).state() == game::MessageWindow::kComplete;
}
test::cartridge::RdramCondition host_talks_in(int state) {
    return [state](const std::uint8_t* rdram) { return host_in(state)(rdram) && page_complete(rdram); };
}

// The current character's object.
std::optional<game::GameObject> character(std::uint8_t* rdram) {
    const game::PlayState play(rdram, game::kPlayState);
    const std::int16_t slot = game::CharacterRecord::element(rdram, game::kCharacterRecords, play.current_character()).object_slot();
    if (slot < 0 || slot >= static_cast<std::int16_t>(game::kGameObjects.count())) return std::nullopt;
    return game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
}

// The watch of play, and with it the character's control bits (its start lock and its finish),
// its sequence step, the message window's state, the camera's mode, the game's update bits, the
// record time, the course markers in use, the rival's scale (in thousandths) and the stage's
// intro-heard bit.
std::string race_watch(const std::uint8_t* rdram) {
    std::string line = play_watch(rdram);
    if (line.rfind("play ", 0) != 0) return line;
    auto* m = const_cast<std::uint8_t*>(rdram);
    const auto c = character(m);
    const int control = c ? int{game::RacingForm(m, c->address()).control()} : -1;
    const int step = c ? int{game::PlayerObject(m, c->address()).sequence_step()} : -1;
    int markers = 0, rival_scale = -1;
    for (std::uint32_t s = 0; s < game::kGameObjects.count(); s++) {
        const auto o = game::GameObject::element(m, game::kGameObjects, s);
        if (o.in_use() == 0) continue;
        if (o.type() == test::cartridge::kMarkerType) markers++;
        if (o.type() == test::cartridge::kRivalType) rival_scale = static_cast<int>(o.scale(0) * 1000.0f + 0.5f);
    }
    return line + " control " + std::to_string(control) + " step " + std::to_string(step) + " window " +
           std::to_string(game::MessageWindow(m, game::kMessageWindow).state()) + " camera " +
           std::to_string(game::CameraState(m, game::kCameraState).mode()) + " update " +
           std::to_string(game::GameState(m, game::kGameState).callback_bits()) + " record " +
           std::to_string(game::PlayState(m, game::kPlayState).saved_word()) + " markers " + std::to_string(markers) +
           " rival-scale " + std::to_string(rival_scale) + " heard " +
           std::to_string(game::PlayState(m, game::kPlayState).saved_values(kRaceStage) & kIntroHeard);
}

// The presses of one race: the intro's page read (once it is complete), gas (A) from the start
// signal, or from the rival's crossing, until the times show, A on the times' panel, and the
// result's page read.
std::vector<ScriptedPress> race_presses(bool after_the_rival, bool with_rival = true) {
    std::vector<ScriptedPress> presses;
    if (with_rival) presses.insert(presses.end(), {{10, kA, 0, 0, 0, host_talks_in(3), "intro-read"}, {16, 0}});
    if (after_the_rival) {
        presses.push_back({0, kA, 0, 0, 0,
                           [](const std::uint8_t* rdram) {
                               return racing(rdram) && host_word(rdram, test::cartridge::kHostResultWord) == game::RaceHost::kRivalFirst;
                           },
                           "rival-crossed"});
    } else {
        presses.push_back({0, kA, 0, 0, 0, host_shows(5), "start-signal"});
    }
    presses.insert(presses.end(), {{0, 0, 0, 0, 0, host_shows(10), "times-shown"}, {10, kA}, {16, 0}});
    if (with_rival) presses.insert(presses.end(), {{10, kA, 0, 0, 0, host_talks_in(40), "result-read"}, {16, 0}});
    return presses;
}

// A race of another kind: its progress bit set as play leaves for stage 6, before the host's
// set-up picks the kind.
RunPlan race_plan(std::string name, int frames, std::uint32_t progress_bit, std::vector<ScriptedPress> presses) {
    RunPlan plan = stage_play_plan(kRaceStage, frames);
    if (!name.empty()) plan.name = std::move(name);
    plan.watch = race_watch;
    if (progress_bit != 0) {
        plan.pokes.push_back({0, nullptr,
                              [progress_bit](std::uint8_t* rdram) {
                                  const game::PlayState play(rdram, game::kPlayState);
                                  play.set_progress_low(play.progress_low() | (1u << progress_bit));
                              },
                              "race-kind"});
    }
    plan.script = road_into_play_then(presses);
    return plan;
}

constexpr std::uint32_t kTimeTrialBit = 25;
// The first race (some 1,050 frames on the stage), the faster one, which ends in the hand-over to
// the small stage, and the time trial.
const RunPlan kFirstRaceRun = race_plan("", 1150, 0, race_presses(false));
const RunPlan kLostRaceRun = race_plan("PlayStage6LostRace", 1500, test::cartridge::kFastRaceProgressBit, race_presses(true));
const RunPlan kTimeTrialRun = race_plan("PlayStage6TimeTrial", 1000, kTimeTrialBit, race_presses(false, false));

INSTANTIATE_TEST_SUITE_P(Race, CartridgeRun, ::testing::Values(&kFirstRaceRun, &kLostRaceRun, &kTimeTrialRun),
                         [](const ::testing::TestParamInfo<const RunPlan*>& info) { return info.param->name; });

using PlayStage6 = OneRun<kFirstRaceRun>;
using PlayStage6LostRace = OneRun<kLostRaceRun>;
using PlayStage6TimeTrial = OneRun<kTimeTrialRun>;

// The first frame on the stage at which the thing's state or word has the value (-1: never).
int first_frame(const std::map<int, PlayFrame>& frames, std::string_view name, int value) {
    for (const auto& [n, f] : frames) {
        if (f.state(name) == value) return n;
    }
    return -1;
}

constexpr int kLocked = 1, kFinished = 2;  // the character's control bits
constexpr int kUpdateOn = game::GameState::kUpdateOn;

// What every race shows of the countdown and the finish: the pictures' steps in order, 60
// frames apart; the game's update paused from the countdown's opening until the start picture
// goes and again from the finish; the character held at its start until the signal, which
// unlocks it; its finish marked when it is past the line, with the race time kept as the record
// (the record before it, 594,000, the cap) and the time no longer counting.
void expect_countdown_and_finish(const std::map<int, PlayFrame>& frames, const std::vector<PlayFrame>& updates) {
    const std::vector<int> display = states_of(updates, "host-display");
    EXPECT_TRUE(in_order(display, {1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10, 0})) << listed(display);
    const int second = first_frame(frames, "host-display", 3), third = first_frame(frames, "host-display", 4);
    const int signal = first_frame(frames, "host-display", 5), finish = first_frame(frames, "host-display", 8);
    ASSERT_GT(signal, 0);
    ASSERT_GT(finish, signal);
    // (The watch may step over a frame.)
    EXPECT_NEAR(third - second, 60, 2);
    EXPECT_NEAR(signal - third, 60, 2);
    bool resumed = false;
    for (const auto& [n, f] : frames) {
        const int update = f.state("update") & kUpdateOn, shown = f.state("host-display");
        resumed = resumed || (n > signal && n < finish && update != 0);
        if (shown >= 1 && shown <= 4) {
            EXPECT_EQ(update, 0) << "frame " << n << ": the game's update runs during the countdown";
            EXPECT_EQ(f.state("control"), kLocked) << "frame " << n;
            EXPECT_NEAR(f.pos[2], 120.0f, 1.0f) << "frame " << n << ": the character moved before the signal";
        }
        if (n > signal + 2 && n < finish - 2) {
            EXPECT_EQ(f.state("control") & kLocked, 0) << "frame " << n << ": the signal did not unlock the character";
        }
        if (shown >= 8 && shown <= 10) {
            EXPECT_EQ(update, 0) << "frame " << n << ": the game's update runs while the finish shows";
            EXPECT_EQ(f.state("control") & kFinished, kFinished) << "frame " << n;
        }
    }
    EXPECT_TRUE(resumed) << "the game's update did not resume for the race";
    // The finish: the character past the line by the frame the host shows it (the watch, read as
    // a frame reaches the renderer, may see the crossing and the host's picture a frame apart).
    const int crossed = first_frame(frames, "host-display", 7) >= 0 ? first_frame(frames, "host-display", 7) : finish - 1;
    EXPECT_LT(frames.at(crossed).pos[2], test::cartridge::kFinishLine);
    const int time = frames.at(finish).state("race-time");
    EXPECT_GT(time, 0);
    EXPECT_EQ(frames.rbegin()->second.state("race-time"), time) << "the race time still counts after the finish";
    EXPECT_EQ(frames.at(finish).state("record"), time) << "the first time run is not the record";
    EXPECT_EQ(frames.at(signal - 1).state("record"), 594000);
}

// The first race: the host sets up (the rival of level 0 and the race camera, no markers), the
// camera turns to the race view while the intro is read and the rival makes its intro run, the
// rival waits at its start through the countdown and races from the signal; the character drives
// off at once, crosses first (result 2), and the host, after the result's page, hands out its
// prize (type 129) and idles. The stage's intro bit is set at the intro's end and cleared with
// the prize.
TEST_F(PlayStage6, TheFirstRaceIsWonAndItsPrizeHandedOut) {
    const std::map<int, PlayFrame> frames = play_frames(run(), kRaceStage);
    ASSERT_GE(frames.size(), 1000u) << output();
    const std::vector<PlayFrame> updates = play_updates(run(), kRaceStage);
    const std::vector<int> host_states = states_of(updates, "host");
    EXPECT_TRUE(in_order(host_states, {3, 5, 10, 20, 99, 30, 40, 50, 99})) << listed(host_states);
    EXPECT_EQ(frames.rbegin()->second.state("host"), 99);
    expect_countdown_and_finish(frames, updates);

    const std::vector<int> rival = states_of(updates, "rival");
    EXPECT_TRUE(in_order(rival, {10, 18, 20, 25, 30})) << listed(rival);
    const int signal = first_frame(frames, "host-display", 5), race = first_frame(frames, "rival", 25);
    EXPECT_NEAR(race, signal, 2) << "the rival did not start at the signal";
    EXPECT_EQ(frames.at(race).state("rival-scale"), 1000);
    // The intro (the host's state 3) ends on the first frame the host is in another state (5, 10
    // or 20: the short ones may fall between two watched frames).
    const int intro = first_frame(frames, "host", 3);
    ASSERT_GE(intro, 0) << "the host never read its intro";
    int intro_end = -1;
    for (const auto& [n, f] : frames) {
        if (n > intro && f.state("host") != 3) {
            intro_end = n;
            break;
        }
    }
    ASSERT_GT(intro_end, intro) << "the intro did not end";
    for (const auto& [n, f] : frames) {
        if (n > 2 && n < intro_end - 1) {
            EXPECT_EQ(f.state("camera"), 12) << "frame " << n << ": not the race view during the intro";
            EXPECT_GE(f.state("race-camera"), 0) << "frame " << n;
        }
        if (n > intro_end + 1) {
            EXPECT_EQ(f.state("race-camera"), -1) << "frame " << n << ": the race camera outlived the intro";
            EXPECT_NE(f.state("camera"), 12) << "frame " << n;
        }
        EXPECT_EQ(f.state("markers"), 0) << "frame " << n;
    }
    // The intro's bit: set once the intro has been heard, cleared again as the prize is handed out.
    EXPECT_EQ(frames.at(intro_end - 2).state("heard"), 0);
    EXPECT_EQ(frames.at(signal).state("heard"), 1);
    EXPECT_EQ(frames.rbegin()->second.state("heard"), 0);
    EXPECT_EQ(frames.rbegin()->second.state("host-result"), game::RaceHost::kCharacterFirst);
    const int prize = first_frame(frames, "prize", frames.rbegin()->second.state("prize"));
    EXPECT_GE(frames.rbegin()->second.state("prize"), 0) << "no prize was handed out";
    EXPECT_GT(prize, first_frame(frames, "host", 40)) << "the prize came before the result's page";
    EXPECT_EQ(frames.rbegin()->second.mode, 0u) << "the winner's player mode changed";
}

// The faster race: seven markers, the rival of level 3 (scale 1.3), which crosses first; the
// character crosses after it (result 1), and after the result's page the host sets the
// character's end of the race (player mode 15, its steps from 0), which fades out and hands
// over to the small stage. No prize.
TEST_F(PlayStage6LostRace, TheFasterRivalWinsAndTheRaceEndsOnTheSmallStage) {
    ASSERT_EQ(run().lines("poke").size(), 2u) << output();
    const std::map<int, PlayFrame> frames = play_frames(run(), kRaceStage);
    ASSERT_GE(frames.size(), 900u) << output();
    expect_countdown_and_finish(frames, play_updates(run(), kRaceStage));
    const int signal = first_frame(frames, "host-display", 5);
    EXPECT_EQ(frames.at(signal).state("markers"), static_cast<int>(test::cartridge::kFastRaceMarkers));
    EXPECT_EQ(frames.at(signal).state("rival-scale"), 1300);
    const int rival_first = first_frame(frames, "host-result", game::RaceHost::kRivalFirst);
    ASSERT_GT(rival_first, signal);
    EXPECT_LT(rival_first, first_frame(frames, "host-display", 8)) << "the rival did not cross before the character";
    for (const auto& [n, f] : frames) {
        if (n >= rival_first) {
            EXPECT_EQ(f.state("host-result"), game::RaceHost::kRivalFirst) << "frame " << n;
        }
        EXPECT_EQ(f.state("prize"), -1) << "frame " << n << ": a prize for a lost race";
    }
    std::vector<int> steps;
    int end_mode_at = -1;
    for (const auto& [n, f] : frames) {
        if (f.mode != 15) continue;
        if (end_mode_at < 0) end_mode_at = n;
        if (steps.empty() || steps.back() != f.state("step")) steps.push_back(f.state("step"));
    }
    ASSERT_GE(end_mode_at, 0) << "the character's end of the race never began";
    EXPECT_GT(end_mode_at, first_frame(frames, "host", 40));
    EXPECT_TRUE(in_order(steps, {20, 30, 10})) << listed(steps);
    EXPECT_EQ(frames.at(end_mode_at).state("heard"), 1) << "a lost race cleared the intro's bit";
    EXPECT_EQ(play_frames(run()).rbegin()->second.stage, static_cast<int>(test::cartridge::kPlayStage))
        << "play did not go on on the small stage after the race";
}

// The time trial: no rival, race camera or intro; fifteen markers; the countdown opens 60 frames
// into the stage; the character crosses alone (result 2), and with no prize the times' panel
// leads straight to the character's end of the race and the small stage.
TEST_F(PlayStage6TimeTrial, TheTimeTrialRunsWithoutARivalAndEndsTheStage) {
    ASSERT_EQ(run().lines("poke").size(), 2u) << output();
    const std::map<int, PlayFrame> frames = play_frames(run(), kRaceStage);
    ASSERT_GE(frames.size(), 500u) << output();
    const std::vector<PlayFrame> updates = play_updates(run(), kRaceStage);
    expect_countdown_and_finish(frames, updates);
    const std::vector<int> host_states = states_of(updates, "host");
    EXPECT_TRUE(in_order(host_states, {2, 5, 10, 20, 99, 50, 99})) << listed(host_states);
    for (const auto& [n, f] : frames) {
        EXPECT_EQ(f.state("rival"), -1) << "frame " << n;
        EXPECT_EQ(f.state("race-camera"), -1) << "frame " << n;
        EXPECT_NE(f.state("host"), 3) << "frame " << n << ": an intro in the time trial";
        EXPECT_NE(f.state("host"), 40) << "frame " << n << ": a result's message in the time trial";
        if (f.state("host") >= 0 && n > 2) {
            EXPECT_EQ(f.state("markers"), 15) << "frame " << n;
        }
    }
    EXPECT_NEAR(first_frame(frames, "host-display", 2), 62, 3) << "the countdown did not open 60 frames in";
    EXPECT_EQ(frames.at(first_frame(frames, "host-display", 10)).state("host-result"), game::RaceHost::kCharacterFirst);
    bool ended = false;
    for (const auto& [n, f] : frames) ended = ended || f.mode == 15;
    EXPECT_TRUE(ended) << "the character's end of the race never began";
    EXPECT_EQ(play_frames(run()).rbegin()->second.stage, static_cast<int>(test::cartridge::kPlayStage));
}

}  // namespace race_runs
}  // namespace
}  // namespace cartridge_runs
