// The runs on the object family stages (object_family_stages.hpp): each enters its stage from play
// on the small stage and plays 600 frames there without drawing. On stage 4 the character fires
// its shot (B, the attack) at the inflating target, and the shot that touches it takes 10 of its
// hit points. (One shot: the cartridge's attack animation holds its first frame, so the character
// stays in its attack and takes no second one.) On both stages every placed thing that has states leaves its first one (or
// has run its course and freed itself).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "run_plan.hpp"
#include "support/cartridge/object_family_stages.hpp"

namespace cartridge_runs {
namespace {

using test::cartridge::kEffectStage;
using test::cartridge::kObjectStage;

constexpr int kFamilyFrames = 600;
inline constexpr std::uint32_t kB = 1u << SDL_CONTROLLER_BUTTON_B;  // the attack action (N64 B)
constexpr int kShotDamage = 10, kShotFrame = 60;

test::cartridge::RdramCondition on_stage(std::uint32_t stage) {
    return [stage](const std::uint8_t* rdram) {
        return game_state(rdram).current_mode() == kPlayMode &&
               game::PlayState(const_cast<std::uint8_t*>(rdram), game::kPlayState).stage() == stage;
    };
}

// Stage 4's run: once on the stage, the character's attack is unlocked (its type's progress bit,
// which a new game has not earned yet); half a second later a fade covers the screen, as a
// stage's scenes leave it for the fade starter, which fades it in again; a second after the
// stage's first frame B is pressed for four frames.
RunPlan object_stage_plan() {
    RunPlan plan = stage_play_plan(kObjectStage, kFamilyFrames);
    plan.pokes.push_back({0, on_stage(kObjectStage), [](std::uint8_t* rdram) {
                              const game::PlayerPlayState play(rdram, game::kPlayState);
                              play.set_progress_low(play.progress_low() | 1u);
                          },
                          "attack-unlocked"});
    plan.pokes.push_back({30, nullptr, [](std::uint8_t* rdram) {
                              const game::ScreenFade fade(rdram, game::kScreenFade);
                              fade.set_direction(game::ScreenFade::kTowardsCovered);
                              fade.set_duration(20);
                              fade.set_state(game::ScreenFade::kStartRequested);
                          },
                          "screen-covered"});
    const std::vector<ScriptedPress> presses = {{kShotFrame, kB, 0, 0, 0, on_stage(kObjectStage), "on-stage-4"},
                                                {kShotFrame + 4, 0}};
    plan.script.insert(plan.script.end(), presses.begin(), presses.end());
    return plan;
}

const RunPlan kObjectStageRun = object_stage_plan();
const RunPlan kEffectStageRun = stage_play_plan(kEffectStage, kFamilyFrames);

INSTANTIATE_TEST_SUITE_P(ObjectFamilies, CartridgeRun, ::testing::Values(&kObjectStageRun, &kEffectStageRun),
                         [](const ::testing::TestParamInfo<const RunPlan*>& info) { return info.param->name; });

using PlayStage4 = OneRun<kObjectStageRun>;
using PlayStage5 = OneRun<kEffectStageRun>;

// The things without a state of their own (their state stays 0 while they live).
const std::set<std::string, std::less<>> kStateless = {
    "collectible", "door", "colour-keeper", "repeller", "pickup", "spinner", "centroid-keeper", "high-type-cycler",
    "low-type-cycler", "move-editor", "part-editor", "scale-editor", "light-colour-editor", "rotation-editor", "carried"};

// The things that run their course on their first frame, before the watch first sees them: the
// burst (its pieces remain) and the bubble, above the stage's water.
const std::set<std::string, std::less<>> kFirstFrameOnly = {"three-way-burst", "bubble"};

// Over the frames on the stage: the game stays in play there, and each thing with states is seen
// and leaves its first state: it is seen in a later state, or seen and then gone (it freed itself).
// Each spawned type the stage names is seen.
void expect_things_leave_first_state(const std::map<int, PlayFrame>& frames, std::uint32_t stage, const std::string& output) {
    ASSERT_GE(frames.size(), static_cast<std::size_t>(kFamilyFrames - 5)) << "the stage was not watched" << output;
    const auto& things = test::cartridge::find_test_stage(stage)->things;
    std::map<std::string, bool, std::less<>> seen, later_state, gone_after_seen;
    for (const auto& [n, f] : frames) {
        ASSERT_EQ(f.game_mode, kPlayMode) << "frame " << n;
        ASSERT_EQ(f.stage, static_cast<int>(stage)) << "frame " << n;
        for (const auto& thing : things) {
            const std::string name(thing.name);
            const int state = f.state(name);
            if (state >= 0) seen[name] = true;
            if (state > 0) later_state[name] = true;
            if (state < 0 && seen[name]) gone_after_seen[name] = true;
        }
    }
    const auto& spawned = test::cartridge::find_test_stage(stage)->spawns;
    for (const auto& [n, f] : frames) {
        for (const auto& type : spawned) seen[std::string(type.name)] |= f.state(type.name) >= 0;
    }
    for (const auto& type : spawned) EXPECT_TRUE(seen[std::string(type.name)]) << "no " << type.name << " is spawned";
    for (const auto& thing : things) {
        const std::string name(thing.name);
        if (kFirstFrameOnly.contains(name)) {
            EXPECT_FALSE(seen[name]) << name << " outlived its first frame";
            continue;
        }
        if (kStateless.contains(name)) {
            EXPECT_TRUE(seen[name]) << name << " is never there";
            continue;
        }
        EXPECT_TRUE(later_state[name] || gone_after_seen[name])
            << name << (seen[name] ? " never left its first state" : " is never there");
    }
}

TEST_F(PlayStage4, EachThingLeavesItsFirstState) {
    expect_things_leave_first_state(play_frames(run(), kObjectStage), kObjectStage, output());
}

// The target starts with its type's hit points and keeps them until the character attacks; then
// its shot touches it and takes 10 of them, once, and nothing else on the stage damages it.
TEST_F(PlayStage4, ThePlayersShotDamagesTheTarget) {
    const std::map<int, PlayFrame> frames = play_frames(run(), kObjectStage);
    ASSERT_FALSE(frames.empty()) << output();
    const std::string target(test::cartridge::kShotTarget);
    const int full = test::cartridge::kShotTargetHitPoints;
    int last = full, falls = 0;
    for (const auto& [n, f] : frames) {
        ASSERT_NE(f.state(target), -1) << "the target is gone at frame " << n;
        const int hp = f.hit_points_of(target);
        if (hp != last) {
            EXPECT_EQ(hp, last - kShotDamage) << "frame " << n;
            EXPECT_GT(n, kShotFrame) << "the target lost hit points before the press";
            falls++;
        }
        last = hp;
    }
    EXPECT_EQ(falls, 1) << "the target's hit points fell " << falls << " times" << output();
    EXPECT_EQ(last, full - kShotDamage);
}

TEST_F(PlayStage5, EachThingLeavesItsFirstState) {
    expect_things_leave_first_state(play_frames(run(), kEffectStage), kEffectStage, output());
}

// The bursting shot carries its companion until it bursts, and then frees it.
TEST_F(PlayStage5, TheBurstingShotFreesItsCompanionWhenItBursts) {
    const std::map<int, PlayFrame> frames = play_frames(run(), kEffectStage);
    ASSERT_FALSE(frames.empty()) << output();
    const std::string companion(test::cartridge::kBurstCompanion);
    EXPECT_NE(frames.begin()->second.state(companion), -1) << output();
    EXPECT_EQ(frames.rbegin()->second.state(companion), -1) << "the companion is still there" << output();
}

}  // namespace
}  // namespace cartridge_runs
