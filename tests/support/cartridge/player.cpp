// The player character's data: values of the cartridge's own choosing, picked so that the
// character walks a few units a frame under a full stick, stops a few frames after the stick is
// let go, jumps about its own height and falls back within a second. Angles the code turns into
// radians come as the pair (pi, 180).
#include "support/cartridge/player.hpp"

#include <array>
#include <numbers>

#include "recomp/rdram.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/player_records.hpp"
#include "support/cartridge/data_area.hpp"
#include "support/cartridge/scene_models.hpp"
#include "support/cartridge/writers.hpp"

namespace test::cartridge {

namespace {
namespace player {

constexpr double kPi = std::numbers::pi;

// The character types' parameters: every type walks, jumps and animates alike.
constexpr std::int16_t kWalkSpeed = 128, kJumpSpeed = 60, kSwimSpeed = 64;
constexpr std::int16_t kProjectileLimit = 3, kAttackRepeat = 12, kAttackDelay = 6;

// The sounds of the character's moves, one id of the sound-effect table each (the same for every
// type), and the miss and goal sequences' step lengths in frames.
constexpr std::int16_t kMoveSound = 12;
constexpr std::uint8_t kSequenceStepFrames = 30;
// Where the footstep frame list lies: game data 1's free space behind its tables.
constexpr std::uint32_t kStepFrames = 0x802BF000;

// The part sequences: each type's list of eight sequences, each showing frame 0 and holding it.
constexpr std::uint32_t kSequencesPerType = 8, kSequenceEntries = 257;
constexpr std::uint32_t kGameData3Area = 0x80337000, kGameData3AreaEnd = 0x803B1AB0;
constexpr std::int16_t kHoldSequence = -2;
constexpr std::uint32_t kAnimations = 32;  // the animation numbers the player code and the scenes start

}  // namespace player
}  // namespace

void write_player_constants(std::uint8_t* rdram) {
    using namespace player;
    // The stick's direction is taken as it is (no diagonal correction).
    recomp::store_f64(rdram, game::kStickDiagonalFactors, 0.0);
    recomp::store_f64(rdram, game::kStickDiagonalFactors + 8, 0.0);
    recomp::store_f64(rdram, game::kStickDiagonalFactors + 16, 1.0);
    for (const std::uint32_t pair : {game::kKnockbackRadians, game::kProjectileRadians, game::kStage10Radians,
                                     game::kShotRadians, game::kSpinAttackRadians, game::kTrailRadians,
                                     game::kRacingSinRadians, game::kRacingCosRadians, game::kStickSinRadians,
                                     game::kStickCosRadians}) {
        store_radians_pair(rdram, pair);
    }
    // The speed kept each frame: in the air, standing with the stick let go, walking.
    recomp::store_f32(rdram, game::kAirFriction, 0.9f);
    recomp::store_f32(rdram, game::kStillFriction, 0.5f);
    recomp::store_f32(rdram, game::kDeflectedFriction, 0.8f);
    // A slope's angle: the arctangent in radians to degrees, from the upright.
    recomp::store_f64(rdram, game::kSlopeDegreesScale, 2.0 * kPi);
    recomp::store_f64(rdram, game::kSlopeAngleBase, 90.0);
    // Water, misses, knockbacks, flight and the special forms: gentle steps and dampings.
    recomp::store_f64(rdram, game::kWaterFloatDepth, 20.0);
    recomp::store_f32(rdram, game::kMissSinkStep, 0.5f);
    recomp::store_f64(rdram, game::kMissSinkDamping, 0.9);
    recomp::store_f32(rdram, game::kFlyingKnockbackX, 4.0f);
    recomp::store_f32(rdram, game::kFlyingKnockbackZ, 4.0f);
    recomp::store_f32(rdram, game::kWaterAttackSink, 1.0f);
    recomp::store_f64(rdram, game::kWaterAttackDamping, 0.9);
    recomp::store_f64(rdram, game::kStage10RootDrop, 10.0);
    recomp::store_f64(rdram, game::kStage10StickFactors, 1.0);
    recomp::store_f64(rdram, game::kStage10StickFactors + 8, 1.0);
    for (std::uint32_t i = 0; i < 2; i++) {
        recomp::store_f32(rdram, game::kStage10KnockbackTurns + 4 * i, 30.0f);
        recomp::store_f32(rdram, game::kStage10Cone + 4 * i, i == 0 ? 30.0f : 100.0f);
        recomp::store_f32(rdram, game::kShotCone + 4 * i, i == 0 ? 30.0f : 200.0f);
    }
    recomp::store_f32(rdram, game::kStage10TopHeight, 50.0f);
    recomp::store_f64(rdram, game::kClimbLimitDivisor, 1.0);
    recomp::store_f64(rdram, game::kClimbLimitBase, 100.0);
    recomp::store_f64(rdram, game::kClimbStep, 1.0);
    recomp::store_f64(rdram, game::kDescentStep, 1.0);
    recomp::store_f64(rdram, game::kFlightDamping, 0.9);
    recomp::store_f64(rdram, game::kTiltDownStep, 1.0);
    recomp::store_f64(rdram, game::kTiltUpStep, 1.0);
    recomp::store_f32(rdram, game::kSinkStep, 0.5f);
    recomp::store_f64(rdram, game::kSwimDamping, 0.9);
}

void write_player_tables(std::uint8_t* rdram) {
    using namespace player;
    for (std::uint32_t t = 0; t < game::kPlayerParams.count(); t++) {
        const game::PlayerParams p = game::PlayerParams::element(rdram, game::kPlayerParams, t);
        p.set_walk_speed(kWalkSpeed);
        p.set_jump_speed(kJumpSpeed);
        p.set_projectile_limit(kProjectileLimit);
        p.set_attack_repeat(kAttackRepeat);
        p.set_attack_delay(kAttackDelay);
        p.set_anim_bank(static_cast<std::int16_t>(kPlayerAnimationBank));
        p.set_swim_speed(kSwimSpeed);
        p.set_keyframe(0);
        p.set_texture_step(0);
        p.set_pose_list(0);
        p.set_damage_factor(1.0f);
    }
    for (const std::uint32_t table : {game::kFormSounds, game::kHurtSounds, game::kJumpSounds, game::kMissSounds,
                                      game::kGoalSounds, game::kAttackSounds, game::kSwimSounds, game::kAirAttackSounds,
                                      game::kFallOutSounds, game::kWalkStepSounds, game::kRunStepSounds}) {
        for (std::uint32_t t = 0; t < 9; t++) recomp::store_s16(rdram, table + 2 * t, kMoveSound);
    }
    for (const std::uint32_t sound : {game::kLandingSound, game::kSpinSound, game::kBigBounceSound, game::kSkidSound,
                                      game::kWallBumpSound, game::kSplashSound, game::kStage6StartSound}) {
        recomp::store_s16(rdram, sound, kMoveSound);
    }
    for (std::uint32_t i = 0; i < game::kMissTimers.count(); i++) {
        recomp::store_u8(rdram, game::kMissTimers + i, kSequenceStepFrames);
        recomp::store_u8(rdram, game::kGoalTimers + i, kSequenceStepFrames);
    }
    // The footstep frames of every type's walk and run: frame 0 of the held pose, and no second.
    for (std::uint32_t t = 0; t < game::kStepFrameLists.count(); t++) {
        recomp::store_u32(rdram, game::kStepFrameLists + 4 * t, kStepFrames);
    }
    recomp::store_u8(rdram, kStepFrames, 0);
    recomp::store_u8(rdram, kStepFrames + 1, 0xFF);
    for (std::uint32_t i = 0; i < game::kProgressFlagBits.count(); i++) {
        recomp::store_u8(rdram, game::kProgressFlagBits + i, static_cast<std::uint8_t>(i));
    }
}

void write_character_animation_bank(std::uint8_t* rdram, DataArea& area, std::uint32_t bank) {
    using namespace player;
    // Every animation of the bank holds the rest pose.
    constexpr std::array<std::int16_t, 2> hold[] = {{0, 1}, {game::AnimationEntry::kHold, 0}};
    constexpr std::array<std::int16_t, 2> rest[] = {{0, 0}};
    write_animation_bank(rdram, area, bank, kAnimations, hold, rest);
}

void write_player_animations(std::uint8_t* rdram, DataArea& area) {
    for (const std::uint32_t bank : {kPlayerAnimationBank, kFirstSceneActorBank}) write_character_animation_bank(rdram, area, bank);
}

void write_camera_mode_constants(std::uint8_t* rdram) {
    using namespace player;
    for (const std::uint32_t pair : {game::kFollowSinRadians, game::kFollowCosRadians, game::kAxisCircleRadians,
                                     game::kOrbitRotationRadians, game::kOrbitHeadingRadians, game::kOrbitPitchRadians}) {
        store_radians_pair(rdram, pair);
    }
    // The scene camera's follow of one object (a boss's fight): its four angle pairs, the smoothing
    // of its heading (K1 0.0005, K2 0.1: a tenth of the excess a frame, less for a large one), and
    // the framing of two objects' angles in radians.
    for (const std::uint32_t pair : {game::kFollowTargetSinFactors, game::kFollowTargetCosFactors, game::kFollowEyeSinFactors,
                                     game::kFollowEyeCosFactors}) {
        store_radians_pair(rdram, pair);
    }
    recomp::store_f64(rdram, game::kFollowSmoothing, 0.0005);
    recomp::store_f64(rdram, game::kFollowSmoothing + 8, 0.1);
    recomp::store_f64(rdram, game::kFramingEyeRadians, kPi / 180.0);
    recomp::store_f64(rdram, game::kFramingTargetRadians, kPi / 180.0);
    recomp::store_f32(rdram, game::kSideViewLargestDistance, 600.0f);
    recomp::store_f64(rdram, game::kGroupViewHeadingStep, 1.0);
    recomp::store_f64(rdram, game::kGroupViewDamping, 0.001);
    recomp::store_f64(rdram, game::kWallPushDecay, 0.8);
    recomp::store_f32(rdram, game::kAxisCircleBase, 100.0f);
    recomp::store_f32(rdram, game::kAxisCircleEyeScale, 1.0f);
    recomp::store_f32(rdram, game::kAxisCircleTargetScale, 1.0f);
    recomp::store_f32(rdram, game::kOrbitFixedPitch, 20.0f);
}

void write_camera_levels(std::uint8_t* rdram) {
    // The follow camera's distance and pitch by level (the heading offsets are the area camera
    // settings' halves, stage.cpp).
    for (std::uint32_t level = 0; level < 8; level++) {
        recomp::store_s16(rdram, game::kCameraDistanceLevels + 2 * level, static_cast<std::int16_t>(260 + 60 * level));
        recomp::store_s16(rdram, game::kCameraPitchLevels + 2 * level, static_cast<std::int16_t>(20 + 5 * level));
    }
}

void write_player_sequences(std::uint8_t* rdram) {
    using namespace player;
    DataArea area(kGameData3Area, kGameData3AreaEnd);
    const std::uint32_t sequence = area.take(4 * kSequenceEntries, 4);
    recomp::store_s16(rdram, sequence, 0);
    recomp::store_s16(rdram, sequence + 2, 1000);
    recomp::store_s16(rdram, sequence + 4, kHoldSequence);
    const std::uint32_t list = area.take(4 * kSequencesPerType, 4);
    for (std::uint32_t i = 0; i < kSequencesPerType; i++) recomp::store_u32(rdram, list + 4 * i, sequence);
    for (std::uint32_t t = 0; t < game::kSequenceLists.count(); t++) recomp::store_u32(rdram, game::kSequenceLists + 4 * t, list);
}

}  // namespace test::cartridge
