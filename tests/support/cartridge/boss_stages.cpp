#include "support/cartridge/boss_stages.hpp"

#include <iterator>
#include <string_view>

#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "shared/game_objects.hpp"

namespace test::cartridge {

namespace {
namespace boss_stages {


// The types the bosses spawn by number (flashes, shots, puffs, explosions, rewards): none has a
// model or a shadow; each runs the behaviour the boss installs, or none. (The other reward, type
// 40, and the sparks, smoke, rings and orb of type 353 are scene models of the cartridge.)
constexpr std::uint32_t kSpawnedTypes[] = {
    66,   // the reward of a beaten boss
    321,  // flashes, projectiles and puffs
    393,  // defeat explosions
};


// What every boss stage writes: the hit points of the stage's first type (the boss's; the placed
// thing's callback and flags come from the stage's type list) and the spawned types' records.
void write_boss_types(std::uint8_t* rdram) {
    game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, stage_thing_type(0)).set_hit_points(kBossHitPoints);
    for (const std::uint32_t type : kSpawnedTypes) write_spawned_type(rdram, type);
}

// ---- the fan-and-charge boss

// Its arena's x bounds (upper, lower) for the fan, the approach, the back-off and the charge:
// within the floor; its z bounds are the code's own (150 to 1400), so on this floor it moves on x
// alone. The fan's flashes open 3 degrees a frame and lie 15 degrees apart, its projectile turns
// 3 degrees a frame; both rise 30 above the boss. The defeat's camera settles by 0.9 a frame and
// its explosion light fades by 0.01.
constexpr float kFanArenaX[] = {180.0f, -180.0f, 180.0f, -180.0f, 180.0f, -180.0f, 180.0f, -180.0f};
static_assert(std::size(kFanArenaX) == game::kFanBossArenaX.count());

void write_fan_and_charge_data(std::uint8_t* rdram) {
    write_boss_types(rdram);
    for (std::uint32_t i = 0; i < std::size(kFanArenaX); i++) recomp::store_f32(rdram, game::kFanBossArenaX + 4 * i, kFanArenaX[i]);
    recomp::store_f64(rdram, game::kFanBossFlashSpread, 3.0);
    recomp::store_f64(rdram, game::kFanBossFlashStep, 15.0);
    recomp::store_f32(rdram, game::kFanBossFlashHeight, 30.0f);
    recomp::store_f64(rdram, game::kFanBossShotSpread, 3.0);
    recomp::store_f32(rdram, game::kFanBossShotHeight, 30.0f);
    recomp::store_f64(rdram, game::kFanBossCameraSettle, 0.9);
    recomp::store_f32(rdram, game::kFanBossExplosionLightLoss, 0.01f);
}

// ---- the leaping jaw boss

// Its bite slows by 0.1 a frame, its charge gains 0.1 a frame up to its limit, its dodge slide
// brakes by 0.2 and recoils by 0.1, a leap falls 0.3 faster each frame; its hit and smoulder
// lights fade by 0.01.
void write_leaping_jaw_data(std::uint8_t* rdram) {
    write_boss_types(rdram);
    recomp::store_f64(rdram, game::kJawBossBiteSlowing, 0.1);
    recomp::store_f64(rdram, game::kJawBossChargeGain, 0.1);
    recomp::store_f64(rdram, game::kJawBossDodgeBrake, 0.2);
    recomp::store_f64(rdram, game::kJawBossDodgeRecoil, 0.1);
    recomp::store_f64(rdram, game::kJawBossLeapFall, 0.3);
    recomp::store_f32(rdram, game::kJawBossHitLightLoss, 0.01f);
    recomp::store_f32(rdram, game::kJawBossSmoulderLightLoss, 0.01f);
}

// ---- the charging boss

// Its intro glide looks from (0, 580, -2811) toward (879, 50, -1984) (far off this floor; the
// fight's camera takes over after the greeting) and it slows by 0.25 a frame from its walk-in.
// Its gait's animation rates grow by 8 a unit of speed walking and running; it steps aside by 0.2
// (0.3 fast) and ahead by 0.3 (0.5 fast) a frame. Knock-back, slide, charge, lunge and rage damp
// by 0.5 to 0.95 a frame and end below 0.5; the charge's fan of trails opens 10 degrees a trail.
// Nothing on this floor rises to its height limits (1,000). Its defeat orb starts at 0.1 and grows
// by 1.05 a frame, shimmers by 0.05 and shrinks by 0.95; the boss's rise decays by 0.98 and ends
// below 0.5; the rays lie 12 and 7.2 degrees apart.
struct DoubleValue {
    std::uint32_t address;
    double value;
};
constexpr DoubleValue kChargingDoubles[] = {
    {game::kChargingBossKnockBackRest, 0.5},     {game::kChargingBossKnockBackWallDamping, 0.5},
    {game::kChargingBossSlideRest, 0.5},         {game::kChargingBossSlideBump, 0.5},
    {game::kChargingBossSlideLateDamping, 0.8},  {game::kChargingBossSlideDamping, 0.9},
    {game::kChargingBossChargeDamping, 0.95},    {game::kChargingBossChargeFanStep, 10.0},
    {game::kChargingBossLungeDamping, 0.95},     {game::kChargingBossRageRest, 0.5},
    {game::kChargingBossRageDamping, 0.9},       {game::kChargingBossRiseDecay, 0.98},
    {game::kChargingBossRiseSlow, 0.5},          {game::kChargingBossGreenRayDegrees, 12.0},
    {game::kChargingBossYellowRayDegrees, 7.2},  {game::kChargingBossWalkRate, 1.0},
    {game::kChargingBossWalkRate + 8, 8.0},      {game::kChargingBossRunRate, 1.0},
    {game::kChargingBossRunRate + 8, 8.0},       {game::kDefeatOrbGrowth, 1.05},
    {game::kDefeatOrbShimmer, 0.05},             {game::kDefeatOrbShrink, 0.95},
};
struct FloatValue {
    std::uint32_t address;
    float value;
};
constexpr FloatValue kChargingFloats[] = {
    {game::kChargingBossIntroEyeX, 0.0f},         {game::kChargingBossIntroTargetY, 50.0f},
    {game::kChargingBossIntroSlowing, 0.25f},     {game::kChargingBossSideSteps, 0.2f},
    {game::kChargingBossSideSteps + 4, 0.3f},     {game::kChargingBossAheadSteps, 0.3f},
    {game::kChargingBossAheadSteps + 4, 0.5f},    {game::kChargingBossChargeHeightLimit, 1000.0f},
    {game::kChargingBossLungeHeightLimit, 1000.0f}, {game::kChargingBossHeightLimit, 1000.0f},
    {game::kChargingBossOrbStartSize, 0.1f},      {game::kDefeatOrbStartSize, 0.1f},
};

void write_charging_data(std::uint8_t* rdram) {
    write_boss_types(rdram);
    for (const DoubleValue& d : kChargingDoubles) recomp::store_f64(rdram, d.address, d.value);
    for (const FloatValue& f : kChargingFloats) recomp::store_f32(rdram, f.address, f.value);
}

// A stage of one boss, facing the wall (heading 180).
TestStage boss_stage(std::uint32_t number, std::string_view name, std::string_view boss, std::uint32_t callback,
                     std::int32_t z, std::int32_t y, void (*data)(std::uint8_t* rdram)) {
    return {.number = number,
            .name = name,
            .things = {{.name = boss, .callback = callback, .x = 0, .z = z, .heading = 180, .y = y}},
            .write_game_data = data};
}

}  // namespace boss_stages
}  // namespace

const TestStage& fan_and_charge_boss_stage() {
    using namespace boss_stages;
    // At the floor's front edge, in its arena (z 150 and above: it moves on x alone there, and the
    // character walks in front of the wall, out of the charge's reach).
    static const TestStage stage = boss_stage(kFanAndChargeBossStage, "the fan-and-charge boss", "fan-and-charge-boss",
                                              game::address_of::func_8004CD80, 170, 0, write_fan_and_charge_data);
    return stage;
}

const TestStage& charging_boss_stage() {
    using namespace boss_stages;
    // In front of the wall: its walk-in ends there.
    static const TestStage stage = boss_stage(kChargingBossStage, "the charging boss", "charging-boss",
                                              game::address_of::func_8004F210, -160, 0, write_charging_data);
    return stage;
}

const TestStage& leaping_jaw_boss_stage() {
    using namespace boss_stages;
    // Above the floor's front edge: it drops in, walks, bites and lunges at the character from
    // there, and leaps back here when it loses the floor.
    static const TestStage stage = boss_stage(kLeapingJawBossStage, "the leaping jaw boss", "leaping-jaw-boss",
                                              game::address_of::func_8004B290, 150, 100, write_leaping_jaw_data);
    return stage;
}

}  // namespace test::cartridge
