// The bosses' runs on their test stages (boss_stages.hpp): each boss fights for 1,800 frames while
// the character patrols a square and jumps under the script, then the test sets its hit points
// to zero and the run plays on until its defeat has ended. Every run's own checkpoints (no
// unbuilt function, nothing on standard error, no read outside the cartridge's blocks) hold over
// each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "run_plan.hpp"
#include "support/cartridge/boss_stages.hpp"

namespace cartridge_runs {
namespace {

using test::cartridge::RdramCondition;

constexpr int kFightFrames = 1800;

// In play on that stage.
RdramCondition on_stage(std::uint32_t stage) {
    return [stage](const std::uint8_t* rdram) {
        return game_state(rdram).current_mode() == kPlayMode &&
               game::PlayState(const_cast<std::uint8_t*>(rdram), game::kPlayState).stage() == stage;
    };
}

// The boss: the object in use of the stage's first type.
std::optional<game::GameObject> boss_object(std::uint8_t* rdram) {
    for (std::uint32_t s = 0; s < game::kGameObjectsCount; s++) {
        const auto o = game::GameObject::element(rdram, game::kGameObjects, s);
        if (o.in_use() != 0 && o.type() == test::cartridge::stage_thing_type(0)) return o;
    }
    return std::nullopt;
}

// The current character's object, when it has one.
std::optional<game::GameObject> character_object(std::uint8_t* rdram) {
    const game::PlayState play(rdram, game::kPlayState);
    const std::int16_t slot = game::CharacterRecord::element(rdram, game::kCharacterRecords, play.current_character()).object_slot();
    if (slot < 0 || slot >= static_cast<std::int16_t>(game::kGameObjectsCount)) return std::nullopt;
    return game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
}

// The stick that walks the character toward a place on the floor: the stick is read against the
// camera (up walks the way it looks, right to its right), which the bosses turn about, so the
// press steers from the character's place and the camera's heading at each moment.
std::pair<std::int16_t, std::int16_t> stick_toward(const std::uint8_t* rdram, float x, float z) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    const auto c = character_object(m);
    const game::CameraState camera(m, game::kCameraState);
    float fx = camera.target(0) - camera.eye(0), fz = camera.target(2) - camera.eye(2);
    const float dx = x - (c ? c->pos(0) : x), dz = z - (c ? c->pos(2) : z);
    const float f = std::sqrt(fx * fx + fz * fz), d = std::sqrt(dx * dx + dz * dz);
    if (!(f > 0.0f) || !(d > 0.0f)) return {0, 0};
    fx /= f;
    fz /= f;
    // Forward (fx, fz), right (-fz, fx); SDL's y grows downwards.
    const float ahead = (dx * fx + dz * fz) / d, right = (dx * -fz + dz * fx) / d;
    return {static_cast<std::int16_t>(right * 32767.0f), static_cast<std::int16_t>(-ahead * 32767.0f)};
}

// The character's walk on the stage: it stands a while, then patrols the corners of a square in
// front of the wall (x -80 to 80, z -150 to 0, away from the floor's open edges), each leg
// steered to its corner and held until the character is within 30 of it (a hit or a knock-back
// only delays the next leg, and the character stays on the floor), with a jump (A) at its start.
// While a message is open each leg ends at once, so its pages are turned.
std::vector<ScriptedPress> walk_on_stage(std::uint32_t stage) {
    constexpr int kLegs = 400, kTap = 4, kRelease = 8, kStandFrames = 30;
    constexpr float kCorners[4][2] = {{80.0f, 0.0f}, {80.0f, -150.0f}, {-80.0f, -150.0f}, {-80.0f, 0.0f}};
    constexpr float kReached = 30.0f;
    const auto reached = [](float x, float z) -> RdramCondition {
        return [x, z](const std::uint8_t* rdram) {
            auto* m = const_cast<std::uint8_t*>(rdram);
            if (recomp::load_u8(m, game::kConversationRunning) != 0) return true;
            const auto c = character_object(m);
            return !c || std::hypot(c->pos(0) - x, c->pos(2) - z) < kReached;
        };
    };
    std::vector<ScriptedPress> walk = {{0, 0, 0, 0, 0, on_stage(stage), "on-stage-" + std::to_string(stage)}};
    for (int leg = 0; leg < kLegs; leg++) {
        const auto [x, z] = kCorners[leg % 4];
        const auto [bx, bz] = kCorners[(leg + 3) % 4];
        const auto steer = [x, z](const std::uint8_t* rdram) { return stick_toward(rdram, x, z); };
        // The first leg once the character has stood on the stage for a while (a boss that puts
        // it into its waiting pose at its set-up finds it standing).
        ScriptedPress start{leg == 0 ? kStandFrames : 0, kA, 0, 0, 0, leg == 0 ? RdramCondition{} : reached(bx, bz)};
        start.steer = steer;
        walk.push_back(start);
        ScriptedPress tap_over{kTap, 0};
        tap_over.steer = steer;
        walk.push_back(tap_over);
        ScriptedPress released{kRelease, 0};
        released.steer = steer;
        walk.push_back(released);
    }
    return walk;
}

// The watch of a boss run: play's line, then whether the stage's boss is marked beaten and
// whether the boss's slot still runs the boss's behaviour (1), another one (0) or is free (-1),
// read as two more things of the line ("beaten", "own-behaviour").
std::string boss_watch(const std::uint8_t* rdram) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    const game::PlayState play(m, game::kPlayState);
    const test::cartridge::TestStage* stage = test::cartridge::find_test_stage(play.stage());
    if (game_state(rdram).current_mode() != kPlayMode) return menu_watch(rdram);
    std::string text = play_watch(rdram);
    if (stage == nullptr || text.rfind("play none", 0) == 0) return text;
    const bool beaten = (play.saved_values(play.stage()) & 0x4000) != 0;
    const auto boss = boss_object(m);
    const int own = !boss ? -1 : boss->callback() == stage->things[0].callback ? 1 : 0;
    return text + " beaten " + std::to_string(beaten ? 1 : 0) + " own-behaviour " + std::to_string(own);
}

// A write into the boss at a frame of its run (its hit points, a state).
using BossWrite = std::function<void(std::uint8_t* rdram, const game::GameObject& boss)>;
RdramPoke boss_poke(int frame, RdramCondition when, BossWrite write, std::string name) {
    return {frame, std::move(when),
            [write](std::uint8_t* rdram) {
                if (const auto boss = boss_object(rdram)) write(rdram, *boss);
            },
            std::move(name)};
}

// A boss's run: into its stage, kFightFrames of the fight, the poke that sets its hit points to
// zero (with `defeat`'s further writes, when the boss starts its defeat from a hit of its own),
// and defeat_frames more. A boss with a second phase gets `midway` at midway_frame of the fight
// (its hit points brought down to where the phase begins).
RunPlan boss_plan(std::uint32_t stage, int defeat_frames, BossWrite defeat = nullptr, int midway_frame = 0,
                  BossWrite midway = nullptr) {
    RunPlan plan = stage_play_plan(stage, kFightFrames + defeat_frames);
    plan.script = road_into_play_then(walk_on_stage(stage));
    const BossWrite zero = [defeat](std::uint8_t* rdram, const game::GameObject& boss) {
        boss.set_hit_points(0);
        if (defeat) defeat(rdram, boss);
    };
    if (midway) {
        plan.pokes.push_back(boss_poke(midway_frame, on_stage(stage), midway, "boss-second-phase"));
        plan.pokes.push_back(boss_poke(kFightFrames - midway_frame, nullptr, zero, "boss-hit-points-zero"));
    } else {
        plan.pokes.push_back(boss_poke(kFightFrames, on_stage(stage), zero, "boss-hit-points-zero"));
    }
    plan.watch = boss_watch;
    return plan;
}

// The fan-and-charge boss ends its defeat in one of two ways, by a switch of the stage's saved
// values: it leaves its reward and frees its slot, or it hands its slot to the scene exit, which
// leaves for stage 4 (not on this cartridge). The run sets the switch with the hit points, so the
// boss ends with the reward.
constexpr std::uint32_t kEndingSwitches = 16;
constexpr std::uint16_t kRewardEnding = 0x100;
const RunPlan kFanAndChargeRun =
    boss_plan(test::cartridge::kFanAndChargeBossStage, 900, [](std::uint8_t* rdram, const game::GameObject&) {
        const game::PlayState play(rdram, game::kPlayState);
        play.set_saved_values(kEndingSwitches, static_cast<std::uint16_t>(play.saved_values(kEndingSwitches) | kRewardEnding));
    });

// The leaping jaw boss starts its defeat from a hit, as the one that leaves it no hit points: the
// closing message (700) follows. The run sets that state with the hit points.
constexpr std::int32_t kJawClosingMessage = 700;
const RunPlan kLeapingJawRun = boss_plan(test::cartridge::kLeapingJawBossStage, 900,
                                         [](std::uint8_t*, const game::GameObject& boss) { boss.set_state(kJawClosingMessage); });

// The charging boss enters its second phase (its rage) once it has lost a fifth of its hit
// points: the run brings them down to that halfway through the fight. Only in the second phase
// does a loss of hit points reach it, and the one that leaves none starts its death slide (252)
// and its defeat. Its reward switch is set with the hit points, as the fan-and-charge boss's.
constexpr int kChargingRageFrame = kFightFrames / 2;
constexpr std::uint16_t kChargingRewardEnding = 0x400;
// The defeat orb (type 353) waits for its model before it grows. The type records serve every
// stage, and elsewhere type 353 is drawn without one (the final boss's hit effects, the rising
// attacker's sparks): once on its stage, the run gives the type its scene model back.
RunPlan with_orb_model(RunPlan plan, std::uint32_t stage) {
    constexpr std::uint32_t kOrbType = 353;
    const RdramPoke orb_model{0, on_stage(stage),
                              [](std::uint8_t* rdram) {
                                  const auto info = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, kOrbType);
                                  info.set_flags(info.flags() & ~game::objects::kNoModel);
                              },
                              "orb-model"};
    plan.pokes.insert(plan.pokes.begin() + 1, orb_model);
    return plan;
}
const RunPlan kChargingRun = with_orb_model(boss_plan(
    test::cartridge::kChargingBossStage, 1500,
    [](std::uint8_t* rdram, const game::GameObject&) {
        const game::PlayState play(rdram, game::kPlayState);
        play.set_saved_values(kEndingSwitches, static_cast<std::uint16_t>(play.saved_values(kEndingSwitches) | kChargingRewardEnding));
    },
    kChargingRageFrame,
                                       [](std::uint8_t*, const game::GameObject& boss) {
                                           boss.set_hit_points(test::cartridge::kBossHitPoints * 8 / 10);
                                       }),
                                           test::cartridge::kChargingBossStage);

INSTANTIATE_TEST_SUITE_P(Bosses, CartridgeRun, ::testing::Values(&kFanAndChargeRun, &kLeapingJawRun, &kChargingRun),
                         [](const ::testing::TestParamInfo<const RunPlan*>& info) { return info.param->name; });

// What a boss run shows, frame by frame on its stage.
struct BossRun {
    std::map<int, PlayFrame> frames;
    std::vector<int> states;  // the boss's states in the order it entered them (-1: no boss)
    // The first frame with a state of `defeat_from` or above (the death slide: that or 900 on).
    int first_defeat_frame = -1;
};
constexpr int kDeathSlide = 252;  // the charging boss's: its defeat begins with it
BossRun boss_run(const RunResult& run, std::uint32_t stage, std::string_view boss, int defeat_from) {
    BossRun b;
    b.frames = play_frames(run, static_cast<int>(stage));
    for (const auto& [n, f] : b.frames) {
        const int state = f.state(boss);
        if (b.states.empty() || b.states.back() != state) b.states.push_back(state);
        const bool defeated = defeat_from == kDeathSlide ? state == kDeathSlide || state >= 900 : state >= defeat_from;
        if (b.first_defeat_frame < 0 && defeated) {
            b.first_defeat_frame = n;
        }
    }
    return b;
}
bool entered(const BossRun& b, int state) { return std::find(b.states.begin(), b.states.end(), state) != b.states.end(); }
int entries(const BossRun& b, int state) { return static_cast<int>(std::count(b.states.begin(), b.states.end(), state)); }
std::string states_text(const BossRun& b) {
    std::string text;
    for (const int s : b.states) text += " " + std::to_string(s);
    return text;
}

// What each boss run checks first: the run stayed in play on the stage, reached no unbuilt
// function, set the hit points once, and the boss fought (was there and not defeated) through the
// fight's frames.
void check_fight(const RunResult& run, const BossRun& b, std::uint32_t stage, std::string_view boss, const std::string& output) {
    EXPECT_EQ(run.out.find("is not built yet"), std::string::npos) << output;
    EXPECT_EQ(run.err.find("is not built yet"), std::string::npos) << output;
    ASSERT_GE(run.lines("poke").size(), 2u) << "the stage change or the hit points' poke did not happen" << output;
    ASSERT_GE(b.frames.size(), static_cast<std::size_t>(kFightFrames)) << "the stage was not watched" << output;
    for (const auto& [n, f] : b.frames) {
        ASSERT_EQ(f.game_mode, kPlayMode) << "frame " << n;
        ASSERT_EQ(f.stage, static_cast<int>(stage)) << "frame " << n;
        if (n < kFightFrames - 10) {
            ASSERT_NE(f.state(boss), -1) << boss << " is not there at frame " << n;
        }
    }
    EXPECT_GE(b.first_defeat_frame, kFightFrames - 10) << boss << " was defeated before its hit points were set; states:" << states_text(b);
    EXPECT_LE(b.first_defeat_frame, kFightFrames + 30) << boss << " did not start its defeat; states:" << states_text(b);
}

// What each boss run checks last: the defeat passed each of its states (those the watch sees:
// a state of one frame may fall between two watched frames), the boss is marked beaten and its
// slot is free.
void check_defeat(const BossRun& b, std::string_view boss, std::initializer_list<int> defeat_states) {
    for (const int s : defeat_states) {
        EXPECT_TRUE(entered(b, s)) << "the defeat did not pass state " << s << ":" << states_text(b);
    }
    const PlayFrame& last = b.frames.rbegin()->second;
    EXPECT_EQ(last.state("beaten"), 1);
    EXPECT_EQ(last.state(boss), -1) << boss << "'s slot was not freed:" << states_text(b);
}

// ---- the fan-and-charge boss

using PlayStage0 = OneRun<kFanAndChargeRun>;

// It speaks, attacks (the fan, the charge, the sweep or the approach) while the character walks;
// with its hit points at zero it collapses, speaks, smoulders and blows apart (900 to 909), marks
// its boss beaten and, with the stage's reward switch set, frees its slot.
TEST_F(PlayStage0, TheFanAndChargeBossFightsThenFinishesItsDefeat) {
    const std::string_view boss = "fan-and-charge-boss";
    const BossRun b = boss_run(run(), test::cartridge::kFanAndChargeBossStage, boss, 900);
    check_fight(run(), b, test::cartridge::kFanAndChargeBossStage, boss, output());
    EXPECT_TRUE(entered(b, 601) && entered(b, 603)) << "no opening message:" << states_text(b);
    EXPECT_EQ(entries(b, 601), 1) << "it was set up again (the stage restarted):" << states_text(b);
    EXPECT_TRUE(entered(b, 202) || entered(b, 501) || entered(b, 102) || entered(b, 301)) << "no attack:" << states_text(b);
    EXPECT_FALSE(entered(b, 910)) << "it waited for the scene exit:" << states_text(b);
    check_defeat(b, boss, {901, 902, 903, 904, 906, 907, 908});  // 900, 905 and 909 last a frame each
}

// ---- the leaping jaw boss

using PlayStage14 = OneRun<kLeapingJawRun>;

// It drops in, speaks (600, 601), and alternates pauses with its attacks (the bites, the roar,
// the charge, the back-off and lunge) while the character walks; from its closing message (700,
// 701) it marks its boss beaten, smoulders (900 to 903) and frees its slot, leaving its reward.
TEST_F(PlayStage14, TheLeapingJawBossFightsThenFinishesItsDefeat) {
    const std::string_view boss = "leaping-jaw-boss";
    const BossRun b = boss_run(run(), test::cartridge::kLeapingJawBossStage, boss, kJawClosingMessage);
    check_fight(run(), b, test::cartridge::kLeapingJawBossStage, boss, output());
    EXPECT_TRUE(entered(b, 601) && entered(b, 11)) << "no opening message and pause:" << states_text(b);
    EXPECT_TRUE(entered(b, 21) || entered(b, 31) || entered(b, 43) || entered(b, 53)) << "no attack:" << states_text(b);
    EXPECT_EQ(entries(b, 601), 1) << "it was set up again (the stage restarted):" << states_text(b);
    check_defeat(b, boss, {701, 902, 903});  // 700 (the poke's), 900 and 901 last a frame each
}

// ---- the charging boss

using PlayStage1 = OneRun<kChargingRun>;

// It walks in and greets the character (100 to 106), stalks and attacks it (150 on), enters its
// rage halfway (500 to 504) and fights on; with its hit points at zero it slides (252), marks its
// boss beaten, speaks, rises with its orb and bursts (900 to 904), then waits for the scene exit
// (905) or, with the stage's reward switch set, frees its slot.
TEST_F(PlayStage1, TheChargingBossFightsThenFinishesItsDefeat) {
    const std::string_view boss = "charging-boss";
    const BossRun b = boss_run(run(), test::cartridge::kChargingBossStage, boss, kDeathSlide);
    check_fight(run(), b, test::cartridge::kChargingBossStage, boss, output());
    EXPECT_TRUE(entered(b, 104) && entered(b, 151)) << "no greeting and stalking:" << states_text(b);
    EXPECT_EQ(entries(b, 104), 1) << "it was set up again (the stage restarted):" << states_text(b);
    EXPECT_TRUE(entered(b, 504)) << "no rage:" << states_text(b);
    check_defeat(b, boss, {kDeathSlide, 900, 901, 902, 903, 904});
}

}  // namespace
}  // namespace cartridge_runs
