// The three scenes of a new game (support/cartridge/scenes.hpp) at the game's own pace, without
// drawing. Left alone, each scene plays every step of its script once and in order, fades out and
// hands over to the next (151, 152, 153), and the last to play on the small stage as stage 13,
// where the character stands on the floor at its start. Start pressed long after a scene began,
// as a person presses it (not on the first frame its skip object waits, as the road into play
// does), skips the scene into play at once, whichever of the three it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "run_plan.hpp"
#include "recompiled/events_records.hpp"
#include "support/cartridge/scenes.hpp"

namespace cartridge_runs {
namespace {

constexpr int kSecondSceneMode = 152, kThirdSceneMode = 153;
constexpr std::int32_t kStepRunning = 300, kFadingOut = 9999;
constexpr int kFramesInPlay = 60;
// The three scenes take some 750 frames (their steps, fades and hand-overs).
constexpr int kSceneFrames = 1000;

struct Scene {
    int mode;
    std::uint32_t controller;
    std::span<const std::uint8_t> script;
};
const Scene kScenes[] = {{kFirstSceneMode, game::address_of::func_8006E400, test::cartridge::first_scene_script()},
                         {kSecondSceneMode, game::address_of::func_8006CEB8, test::cartridge::second_scene_script()},
                         {kThirdSceneMode, game::address_of::func_800701F0, test::cartridge::third_scene_script()}};

// In a scene: "scene <mode> <controller state> <script position of the step running, or -1> <skip
// object state, or -1>"; the first scene's controller keeps the step's position in its own word.
// Elsewhere the menu's and play's watch.
std::string scene_watch(const std::uint8_t* rdram) {
    const int mode = game_state(rdram).current_mode();
    const auto scene = std::find_if(std::begin(kScenes), std::end(kScenes), [mode](const Scene& s) { return s.mode == mode; });
    if (scene == std::end(kScenes)) return menu_watch(rdram);
    auto* m = const_cast<std::uint8_t*>(rdram);
    std::int32_t state = -1, step = -1;
    if (const auto controller = object_running(rdram, scene->controller)) {
        state = controller->state();
        if (state == kStepRunning) {
            step = mode == kFirstSceneMode ? game::FirstSceneController(m, controller->address()).position()
                                           : game::SceneController(m, controller->address()).running();
        }
    }
    const auto skip = object_running(rdram, game::address_of::func_80028024);
    char text[96];
    std::snprintf(text, sizeof text, "scene %d %d %d %d", mode, state, step, skip ? static_cast<int>(skip->state()) : -1);
    return text;
}

// A scene's update readings, in order.
struct SceneReading {
    int frame, mode;
    std::int32_t state, step, skip;
};
std::vector<SceneReading> scene_readings(const RunResult& run) {
    std::vector<SceneReading> readings;
    for (const auto& w : run.lines("update")) {
        if (w.size() == 7 && w[2] == "scene") {
            readings.push_back({std::stoi(w[1]), std::stoi(w[3]), std::stoi(w[4]), std::stoi(w[5]), std::stoi(w[6])});
        }
    }
    return readings;
}

// The road to the first scene, then what the plan presses in a scene; play's frames, then the end.
RunPlan scene_plan(std::string name, std::vector<ScriptedPress> in_scene, std::vector<int> scene_modes) {
    std::vector<ScriptedPress> script = road_to_the_first_scene();
    script.insert(script.end(), in_scene.begin(), in_scene.end());
    RunPlan plan = headless_play_plan(std::move(name), std::move(script), kFramesInPlay);
    plan.frames += kSceneFrames;
    plan.expected_modes = {99, 100, 300, 2000, 300};
    plan.expected_modes.insert(plan.expected_modes.end(), scene_modes.begin(), scene_modes.end());
    plan.expected_modes.push_back(kPlayMode);
    plan.watch = scene_watch;
    return plan;
}

const RunPlan kScenesLeftAlone = scene_plan("PlayScenesLeftAlone", {}, {151, 152, 153});

// Start held for six frames (a tenth of a second), once the scene has played a while: in the
// first scene's 120-frame wait, in the second scene's walk, in the third scene's wait.
struct LateSkip {
    int mode, frame;
};
constexpr LateSkip kLateSkips[] = {{kFirstSceneMode, 150}, {kSecondSceneMode, 60}, {kThirdSceneMode, 80}};
RunPlan late_skip_plan(const LateSkip& skip) {
    std::vector<int> modes;
    for (const Scene& scene : kScenes) {
        if (scene.mode <= skip.mode) modes.push_back(scene.mode);
    }
    return scene_plan("PlaySkipScene" + std::to_string(skip.mode) + "Late",
                      {{skip.frame, kStart, skip.mode}, {skip.frame + 6, 0, skip.mode}}, modes);
}
const RunPlan kLateSkipPlans[] = {late_skip_plan(kLateSkips[0]), late_skip_plan(kLateSkips[1]), late_skip_plan(kLateSkips[2])};

INSTANTIATE_TEST_SUITE_P(Scenes, CartridgeRun,
                         ::testing::Values(&kScenesLeftAlone, &kLateSkipPlans[0], &kLateSkipPlans[1], &kLateSkipPlans[2]),
                         [](const ::testing::TestParamInfo<const RunPlan*>& info) { return info.param->name; });

// Play's first frames: the character stands on the floor of stage 13 at its start.
void expect_standing_in_play(const RunResult& run, const std::string& output) {
    const std::map<int, PlayFrame> frames = play_frames(run);
    ASSERT_GE(frames.size(), static_cast<std::size_t>(kFramesInPlay - 5)) << "play was not watched" << output;
    for (auto it = frames.lower_bound(30); it != frames.end(); ++it) {
        EXPECT_EQ(it->second.stage, static_cast<int>(test::cartridge::kPlayStage)) << "frame " << it->first;
        EXPECT_EQ(it->second.grounded, 1) << "frame " << it->first;
        EXPECT_NEAR(it->second.pos[1], 0.0f, 2.0f) << "frame " << it->first;
        EXPECT_NEAR(it->second.pos[2], 120.0f, 0.5f) << "frame " << it->first;
    }
}

using PlayScenesLeftAlone = OneRun<kScenesLeftAlone>;

// Each scene runs the steps of its script in order, each once (its position in the script, read
// after every update while a step runs), then fades out; the skip object waits all through. Play
// follows the third.
TEST_F(PlayScenesLeftAlone, EachSceneRunsItsScriptFadesOutAndHandsOver) {
    const std::vector<SceneReading> readings = scene_readings(run());
    for (const Scene& scene : kScenes) {
        std::vector<std::int32_t> steps;
        bool faded_out = false;
        for (const SceneReading& r : readings) {
            if (r.mode != scene.mode) continue;
            if (r.step >= 0 && (steps.empty() || steps.back() != r.step)) steps.push_back(r.step);
            faded_out = faded_out || r.state == kFadingOut;
            EXPECT_NE(r.skip, 10) << "scene " << scene.mode << " was skipped at frame " << r.frame;
        }
        std::vector<std::int32_t> script_steps;
        for (std::size_t i = 0; i + 1 < scene.script.size(); i++) script_steps.push_back(static_cast<std::int32_t>(i));
        EXPECT_EQ(steps, script_steps) << "scene " << scene.mode << output();
        EXPECT_TRUE(faded_out) << "scene " << scene.mode << " did not fade out" << output();
    }
    expect_standing_in_play(run(), output());
}

// The skip: the press lands while a step of the scene runs, the skip object takes it, and the game
// goes from that scene straight into play.
class PlaySkipSceneLate : public ::testing::TestWithParam<int> {};

TEST_P(PlaySkipSceneLate, StartLongAfterTheSceneBeganSkipsItIntoPlay) {
    const LateSkip& skip = kLateSkips[GetParam()];
    const RunResult* run = run_of(kLateSkipPlans[GetParam()]);
    ASSERT_NE(run, nullptr);
    const std::string output = "\nstdout:\n" + run->out + "\nstderr:\n" + run->err;
    const std::vector<SceneReading> readings = scene_readings(*run);
    const auto taken = std::find_if(readings.begin(), readings.end(), [](const SceneReading& r) { return r.skip == 10; });
    ASSERT_NE(taken, readings.end()) << "the skip object never took the press" << output;
    EXPECT_EQ(taken->mode, skip.mode);
    ASSERT_NE(taken, readings.begin());
    EXPECT_EQ(std::prev(taken)->state, kStepRunning) << "the press did not land while a step ran" << output;
    expect_standing_in_play(*run, output);
}
INSTANTIATE_TEST_SUITE_P(Scenes, PlaySkipSceneLate, ::testing::Range(0, static_cast<int>(std::size(kLateSkips))),
                         [](const ::testing::TestParamInfo<int>& info) { return "Scene" + std::to_string(kLateSkips[info.param].mode); });

}  // namespace
}  // namespace cartridge_runs
