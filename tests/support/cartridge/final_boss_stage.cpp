#include "support/cartridge/final_boss_stage.hpp"

#include <array>
#include <cstdint>
#include <iterator>

#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/game_objects.hpp"
#include "support/cartridge/writers.hpp"

namespace test::cartridge {

namespace {
namespace final_boss_stage {


// The boss's eight points on the floor (it starts at the first, x and z, and its dive's jump takes
// one entry of the x row for both axes, so each lands on the floor's diagonal) and their height,
// the floor's.
constexpr std::array<float, 8> kPointsX = {0.0f, -120.0f, 120.0f, -80.0f, 80.0f, -40.0f, 40.0f, 0.0f};
constexpr std::array<float, 8> kPointsZ = {kFinalBossStartZ, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

struct Single {
    std::uint32_t address;
    float value;
};
struct Double {
    std::uint32_t address;
    double value;
};

// The floats of the fight: the camera's ease factors, the scales its parts and ending objects
// start at or fly with.
constexpr Single kSingles[] = {
    {game::kFinalBossFollowEase, 0.1f},
    {game::kFinalBossArenaEase, 0.05f},
    {game::kFinalBossFirstGemScale, 0.01f},
    {game::kFinalBossSecondGemScale, 0.01f},
    {game::kEndingOrbStartScale, 0.01f},
    {game::kEndingOrbFirstGrowth, 0.05f},
    {game::kSideOrbFlightScale, 1.0f},
    {game::kFrontOrbFlightScale, 2.0f},
    {game::kStrikeBoltScale, 1.0f},
    {game::kTargetSphereScale, 1.0f},
    {game::kBreathFlameScale, 1.0f},
    {game::kFlameStartScale, 0.5f},
    {game::kGroundRingStartSize, 0.1f},
    {game::kTurningRingScale, 0.5f},
    {game::kDebrisScale, 1.0f},
    {game::kGemMarkerScale, 0.01f},
};

// The doubles: the boss's velocity damping and charge, its ring of sparks, the ending's camera
// steps and decays (the drop below the gems' threshold takes some 60 frames); each part's shrink
// while it charges (below 1, to its launch threshold in some 20 frames), its homing, growth and
// fade.
constexpr Double kDoubles[] = {
    {game::kFinalBossSideStartDamping, 0.9},
    {game::kFinalBossSideDamping, 0.9},
    {game::kFinalBossFrontStartDamping, 0.9},
    {game::kFinalBossFrontDamping, 0.9},
    {game::kFinalBossEvadeStartDamping, 0.9},
    {game::kFinalBossEvadeDamping, 0.9},
    {game::kFinalBossChargeAcceleration, 0.05},
    {game::kFinalBossChargeBrake, 0.9},
    {game::kFinalBossLungeBrake, 0.8},
    {game::kFinalBossRingStep, 22.5},
    {game::kFinalBossSecondRingStep, 22.5},
    {game::kFinalBossKeepsakeRise, 0.1},
    {game::kFinalBossKeepsakeDecay, 0.98},
    {game::kFinalBossGemThreshold, 0.5},
    {game::kFinalBossGemRise, 0.1},
    {game::kFinalBossGemRetreat, 0.5},
    {game::kFinalBossGemDecay, 0.95},
    {game::kFinalBossMessagePan, 1.0},
    {game::kFinalBossFadePan, 0.5},
    {game::kFinalBossFlashPan, 0.5},
    {game::kFinalBossSignalPan, 0.5},
    {game::kFinalBossFadeRise, 0.2},
    {game::kFinalBossLastRise, 0.2},
    {game::kEndingOrbGrowthDecay, 0.95},
    {game::kEndingOrbPulse, 0.05},
    {game::kEndingOrbShrink, 0.9},
    {game::kSideOrbShrink, 0.95},
    {game::kSideOrbLaunchScale, 0.3},
    {game::kSideOrbHoming, 0.05},
    {game::kSideOrbFragmentYawStep, 36.0},
    {game::kFrontOrbShrink, 0.95},
    {game::kFrontOrbLaunchScale, 0.8},
    {game::kFrontOrbHoming, 0.05},
    {game::kFrontOrbFragmentYawStep, 36.0},
    {game::kOrbFragmentFirstScale, 0.5},
    {game::kOrbFragmentGrowth, 0.05},
    {game::kFlareAShrink, 0.95},
    {game::kFlareALaunchScale, 0.3},
    {game::kFlareBShrink, 0.95},
    {game::kFlareBLaunchScale, 0.3},
    {game::kFlareSparkSpeedStep, 0.05},
    {game::kFlareSparkClimb, 0.1},
    {game::kFlareSparkGrowth, 0.01},
    {game::kSparkFanShrink, 0.95},
    {game::kSparkFanBurstScale, 0.8},
    {game::kTrailSparkShrink, 0.9},
    {game::kTrailSparkLeast, 0.1},
    {game::kStrikeShrink, 0.95},
    {game::kStrikeLaunchScale, 0.3},
    {game::kStrikeBoltFlicker, 0.2},
    {game::kStrikeFlicker, 0.2},
    {game::kStrikeFade, 0.9},
    {game::kStrikeLeast, 0.1},
    {game::kTargetSphereFlicker, 0.2},
    {game::kTargetSphereShrink, 0.9},
    {game::kTargetSphereLeast, 0.1},
    {game::kBeamPartShrink, 0.95},
    {game::kBeamPartLaunchScale, 0.3},
    {game::kBreathShrink, 0.95},
    {game::kBreathLaunchScale, 0.3},
    {game::kFlameSpread, 0.1},
    {game::kFlameLateGrowth, 0.05},
    {game::kFlameGrowth, 0.03},
    {game::kFlameBounce, 0.2},
    {game::kEndingDropSlowing, 0.9},
    {game::kRingCasterShrink, 0.95},
    {game::kRingCasterLaunchScale, 0.3},
    {game::kGroundRingGrowth, 0.02},
    {game::kRingSparkScale, 0.01},
    {game::kTurningRingGrowth, 0.02},
    {game::kDebrisLeast, 0.1},
    {game::kDebrisShrink, 0.05},
    {game::kGemMarkerGrowth, 0.02},
    {game::kGemMarkerBurstGrowth, 0.05},
};

// Degrees to radians as pairs (degrees x pi / 180), one or two pairs a table.
constexpr std::uint32_t kRadianPairs[] = {game::kBladeRadians,      game::kBeamARadians,      game::kBeamARadians + 16,
                                          game::kBeamBRadians,      game::kBeamBRadians + 16, game::kRingBladeRadians,
                                          game::kRingBladeRadians + 16, game::kRingSparkRadians};

// The growth of an orb's fragments by animation step, and the ground ring's blade tips (on the
// blades' middle line).
constexpr std::array<float, 4> kFragmentGrowthSteps = {1.0f, 0.5f, 0.25f, 0.1f};
constexpr std::array<double, 2> kRingBladeTips = {1.0, 1.0};

// What the boss spawns by type, without a model or a shadow: its sparkles (352), its weak point,
// its parts and the ending's orb (354), the orbs' fragments (393), its sparks and flames (394),
// the fan's and ring's sparks (410), the evasion's shot (415) and the ending's gems (417). The
// keepsakes (39, 43, 47) and the dive's hole (411) are the scene models' types, with their models.
constexpr std::uint32_t kSpawnedTypes[] = {352, 354, 393, 394, 410, 415, 417};

void write_final_boss_data(std::uint8_t* rdram) {
    for (std::uint32_t i = 0; i < kPointsX.size(); i++) {
        recomp::store_f32(rdram, game::kFinalBossPointsX + 4 * i, kPointsX[i]);
        recomp::store_f32(rdram, game::kFinalBossPointsY + 4 * i, 0.0f);
        recomp::store_f32(rdram, game::kFinalBossPointsZ + 4 * i, kPointsZ[i]);
    }
    for (const Single& s : kSingles) recomp::store_f32(rdram, s.address, s.value);
    for (const Double& d : kDoubles) recomp::store_f64(rdram, d.address, d.value);
    for (const std::uint32_t pair : kRadianPairs) store_radians_pair(rdram, pair);
    for (std::uint32_t i = 0; i < kFragmentGrowthSteps.size(); i++) {
        recomp::store_f32(rdram, game::kOrbFragmentGrowthSteps + 4 * i, kFragmentGrowthSteps[i]);
    }
    for (std::uint32_t i = 0; i < kRingBladeTips.size(); i++) {
        recomp::store_f64(rdram, game::kRingBladeTipFactors + 8 * i, kRingBladeTips[i]);
    }
    for (const std::uint32_t type : kSpawnedTypes) write_spawned_type(rdram, type);
}

}  // namespace final_boss_stage
}  // namespace

const TestStage& final_boss_stage() {
    using namespace final_boss_stage;
    static const TestStage stage = {
        .number = kFinalBossStage,
        .name = "the final boss's arena",
        .things = {{.name = "final-boss", .callback = game::address_of::func_8005AF10, .z = -100, .heading = 0}},
        .write_game_data = write_final_boss_data,
    };
    return stage;
}

}  // namespace test::cartridge
