// The bosses' runs on their test stages (boss_stages.hpp): each boss fights for 1,800 frames while
// the character patrols a square and jumps under the script, then the test sets its hit points
// to zero and the run plays on until its defeat has ended. Every run's own checkpoints (no
// unbuilt function, nothing on standard error, no read outside the cartridge's blocks) hold over
// each.
#include <gtest/gtest.h>

#include "boss_run.hpp"
#include "recompiled/objects_records.hpp"
#include "support/cartridge/boss_stages.hpp"

namespace cartridge_runs {
namespace {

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
    const RdramPoke orb_model{0, playing_on_stage(stage),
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

// ---- the fan-and-charge boss

using PlayStage0 = OneRun<kFanAndChargeRun>;

// It speaks, attacks (the fan, the charge, the sweep or the approach) while the character walks;
// with its hit points at zero it collapses, speaks, smoulders and blows apart (900 to 909), marks
// its boss beaten and, with the stage's reward switch set, frees its slot.
TEST_F(PlayStage0, TheFanAndChargeBossFightsThenFinishesItsDefeat) {
    const std::string_view boss = "fan-and-charge-boss";
    const BossFight b = boss_fight(run(), test::cartridge::kFanAndChargeBossStage, boss, 900);
    check_fight(run(), b, test::cartridge::kFanAndChargeBossStage, boss, output());
    EXPECT_TRUE(entered(b, 601) && entered(b, 603)) << "no opening message:" << states_text(b);
    EXPECT_EQ(entries(b, 601), 1) << "it was set up again (the stage restarted):" << states_text(b);
    EXPECT_TRUE(entered(b, 202) || entered(b, 501) || entered(b, 102) || entered(b, 301)) << "no attack:" << states_text(b);
    EXPECT_FALSE(entered(b, 910)) << "it waited for the scene exit:" << states_text(b);
    // 900, 905 and 909 last a frame each, and 902 too when the character already waits.
    check_defeat(b, boss, {901, 902, 903, 904, 906, 907, 908});
}

// ---- the leaping jaw boss

using PlayStage14 = OneRun<kLeapingJawRun>;

// It drops in, speaks (600, 601), and alternates pauses with its attacks (the bites, the roar,
// the charge, the back-off and lunge) while the character walks; from its closing message (700,
// 701) it marks its boss beaten, smoulders (900 to 903) and frees its slot, leaving its reward.
TEST_F(PlayStage14, TheLeapingJawBossFightsThenFinishesItsDefeat) {
    const std::string_view boss = "leaping-jaw-boss";
    const BossFight b = boss_fight(run(), test::cartridge::kLeapingJawBossStage, boss, kJawClosingMessage);
    check_fight(run(), b, test::cartridge::kLeapingJawBossStage, boss, output());
    EXPECT_TRUE(entered(b, 601) && entered(b, 11)) << "no opening message and pause:" << states_text(b);
    EXPECT_TRUE(entered(b, 21) || entered(b, 31) || entered(b, 43) || entered(b, 53)) << "no attack:" << states_text(b);
    EXPECT_EQ(entries(b, 601), 1) << "it was set up again (the stage restarted):" << states_text(b);
    check_defeat(b, boss, {700, 701, 900, 901, 902, 903});
}

// ---- the charging boss

using PlayStage1 = OneRun<kChargingRun>;

// It walks in and greets the character (100 to 106), stalks and attacks it (150 on), enters its
// rage halfway (500 to 504) and fights on; with its hit points at zero it slides (252), marks its
// boss beaten, speaks, rises with its orb and bursts (900 to 904), then waits for the scene exit
// (905) or, with the stage's reward switch set, frees its slot.
TEST_F(PlayStage1, TheChargingBossFightsThenFinishesItsDefeat) {
    const std::string_view boss = "charging-boss";
    const BossFight b = boss_fight(run(), test::cartridge::kChargingBossStage, boss, kDeathSlide);
    check_fight(run(), b, test::cartridge::kChargingBossStage, boss, output());
    EXPECT_TRUE(entered(b, 104) && entered(b, 151)) << "no greeting and stalking:" << states_text(b);
    EXPECT_EQ(entries(b, 104), 1) << "it was set up again (the stage restarted):" << states_text(b);
    EXPECT_TRUE(entered(b, 504)) << "no rage:" << states_text(b);
    check_defeat(b, boss, {kDeathSlide, 900, 901, 902, 903, 904});
}

}  // namespace
}  // namespace cartridge_runs
