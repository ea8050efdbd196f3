#include "support/cartridge/boss_stages.hpp"

#include "objects/game_objects.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/world_records.hpp"

namespace test::cartridge {

namespace {

namespace obj = game::objects;

// The types the bosses spawn by number (flashes, shots, puffs, hit sparks, explosions, rewards):
// none has a model or a shadow; each runs the behaviour the boss installs, or none. (The other
// reward, type 40, is a scene figure of the cartridge already.)
constexpr std::uint32_t kSpawnedTypes[] = {
    66,   // the reward of a beaten boss
    321,  // flashes, projectiles and puffs
    353,  // hit sparks, smoke and rings
    393,  // defeat explosions
};

void write_type(std::uint8_t* rdram, std::uint32_t type, std::int16_t hit_points) {
    const game::GameObjectTypeInfo info = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, type);
    info.set_type_word(type);
    info.set_callback(0);
    info.set_flags(obj::kNoModel | obj::kNoShadow);
    info.set_scale(1.0f);
    info.set_shadow_factor(1.0f);
    info.set_hit_points(hit_points);
}

// The camera's follow of the character and a boss and its framing of the two: the follow turns
// its heading toward the one asked for by the excess over its dead zone times (0.1 - |excess| x
// 0.0005), and every angle goes to radians as degrees x pi / 180.
constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kFollowRadianPairs[] = {game::kFollowTargetSinFactors, game::kFollowTargetCosFactors,
                                                game::kFollowEyeSinFactors, game::kFollowEyeCosFactors};
void write_boss_camera_constants(std::uint8_t* rdram) {
    recomp::store_f64(rdram, game::kFollowSmoothing, 0.0005);
    recomp::store_f64(rdram, game::kFollowSmoothing + 8, 0.1);
    for (const std::uint32_t pair : kFollowRadianPairs) {
        recomp::store_f64(rdram, pair, kPi);
        recomp::store_f64(rdram, pair + 8, 180.0);
    }
    recomp::store_f64(rdram, game::kFramingEyeRadians, kPi / 180.0);
    recomp::store_f64(rdram, game::kFramingTargetRadians, kPi / 180.0);
}

// What every boss stage writes: the hit points of the stage's first type (the boss's; the placed
// thing's callback and flags come from the stage's type list) and the spawned types' records.
void write_boss_types(std::uint8_t* rdram) {
    game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, stage_thing_type(0)).set_hit_points(kBossHitPoints);
    for (const std::uint32_t type : kSpawnedTypes) write_type(rdram, type, 0);
    write_boss_camera_constants(rdram);
}

// ---- the fan-and-charge boss

// Its arena's x bounds (upper, lower) for the fan, the approach, the back-off and the charge:
// within the floor; its z bounds are the code's own (150 to 1400), so on this floor it moves on x
// alone. The fan's flashes open 3 degrees a frame and lie 15 degrees apart, its projectile turns
// 3 degrees a frame; both rise 30 above the boss. The defeat's camera settles by 0.9 a frame and
// its explosion light fades by 0.01.
constexpr float kFanArenaX[] = {180.0f, -180.0f, 180.0f, -180.0f, 180.0f, -180.0f, 180.0f, -180.0f};
static_assert(std::size(kFanArenaX) == game::kFanBossArenaXCount);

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

}  // namespace

const TestStage& fan_and_charge_boss_stage() {
    // At the floor's front edge, facing the wall, in its arena (z 150 and above: it moves on x
    // alone there, and the character walks in front of the wall, out of the charge's reach).
    static const TestStage stage = {
        .number = kFanAndChargeBossStage,
        .name = "the fan-and-charge boss",
        .things = {{.name = "fan-and-charge-boss", .callback = game::address_of::func_8004CD80, .x = 0, .z = 170, .heading = 180}},
        .write_game_data = write_fan_and_charge_data,
    };
    return stage;
}

}  // namespace test::cartridge
