#include "support/cartridge/flying_arena_brood_boss_stages.hpp"

#include <iterator>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "shared/game_objects.hpp"
#include "support/cartridge/boss_stages.hpp"
#include "support/cartridge/player.hpp"
#include "support/cartridge/scene_models.hpp"
#include "support/cartridge/text_bank.hpp"
#include "support/cartridge/writers.hpp"

namespace test::cartridge {

namespace {
namespace flying_arena_brood_boss_stages {

// ---- the stage-2 form

// The form's model: the character's body and head, then hidden parts up to the two its part
// table moves (18 and 19), all under the body. Its part descriptions lie in stage 2's block,
// behind the placement list.
constexpr std::uint32_t kFormParts = 20;
constexpr std::uint32_t kFormPartDescriptions = game::kModeData + 0x6000;
constexpr std::uint16_t kNoLink = 0xFFFF;

const SceneModel& character_model() {
    for (const SceneModel& model : scene_models()) {
        if (model.type == 0) return model;
    }
    throw std::logic_error("the cartridge gives the character no model");
}

void write_form_parts(std::uint8_t* rdram, std::uint32_t free_begin, std::uint32_t free_end) {
    if (free_begin > kFormPartDescriptions || kFormPartDescriptions + kFormParts * game::PartDescription::kSize > free_end) {
        throw std::length_error("the stage-2 form's model does not fit stage 2's block");
    }
    const SceneModel& body = character_model();
    for (std::uint32_t k = 0; k < kFormParts; k++) {
        const game::PartDescription part(rdram, kFormPartDescriptions + game::PartDescription::kSize * k);
        const std::int16_t* half = k == 0 ? body.half : body.top_half;
        const float lift = k == 0 ? static_cast<float>(-body.drop) : k == 1 ? static_cast<float>(body.half[1] + body.top_half[1]) : 0.0f;
        for (std::uint32_t i = 0; i < 3; i++) {
            part.set_offset(i, i == 1 ? lift : 0.0f);
            part.set_contact_size(i, k < 2 ? static_cast<float>(half[i]) : 0.0f);
        }
        part.set_first_child(k == 0 ? 1 : kNoLink);
        part.set_sibling(k != 0 && k + 1 < kFormParts ? static_cast<std::uint16_t>(k + 1) : kNoLink);
        part.set_attribute(0);
        part.set_display_list(k < 2 ? static_cast<std::uint16_t>(k) : kNoLink);  // the body's and the head's lists
        part.set_contact_shape(0);
    }
}

// Its type record: the character's (its model, scale, flags) with the form's parts; its callback
// is the form's, which the re-creation installs.
void write_form_type(std::uint8_t* rdram) {
    copy_type_record(rdram, 0, kStage2FormType);
    const auto form = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, kStage2FormType);
    form.set_part_count(kFormParts);
    form.set_part_descriptions(kFormPartDescriptions);
    form.set_callback(game::address_of::func_8002D3FC);
}

// ---- the flying boss

// The types it spawns that the cartridge does not otherwise hold: its flashes, spinners and shots
// (321), its reward (66) and its fragments (393). The dust and debris (387), the hit puffs (353)
// and the dropped item (21) are the cartridge's already; the other reward, type 48, is a scene
// model.
constexpr std::uint32_t kFlyingSpawnedTypes[] = {66, 321, 393};

struct DoubleValue {
    std::uint32_t address;
    double value;
};
// It rises 5 a frame for 40 frames, then brakes by 0.9 a frame until below 0.5; a hit pushes it
// back (0.9 a frame) and lifts it by 0.1 a frame, and it brakes by 0.9 until each axis is below
// 0.5. The attacks: it climbs to 110 above its home height and settles (0.8 a frame, below 0.5),
// swoops gaining 0.2 a frame (damping its climb by 0.9), brakes by 0.9 below 0.5, glides with its
// climb damped by 0.9, follows gaining 0.1 (0.2 once at height, damped by 0.9, and slows by 0.1),
// and settles from its descent once its vertical speed is below 0.5 (damped by 0.9 a frame; a
// limit below zero would hold a boss that came out of its descent slowly there for ever, drifting
// on with its horizontal speed). Its defeat staggers back by
// 0.95 a frame and climbs from 4 by 0.95 a frame until below 0.5. The spinners start at scale 1
// and shrink by 0.98 a frame to 0.3 (drifting faster as they shrink, from a base of 1.2); the
// homing shots shrink by 0.99 a frame to 0.3.
constexpr DoubleValue kFlyingDoubles[] = {
    {game::kFlyingRiseSpeedLimit, 0.5},   {game::kFlyingRiseBraking, 0.9},       {game::kFlyingClimbLimit, 0.5},
    {game::kFlyingClimbDamping, 0.8},     {game::kFlyingSwoopAcceleration, 0.2}, {game::kFlyingSwoopDamping, 0.9},
    {game::kFlyingBrakeLimit, 0.5},       {game::kFlyingBrakeHorizontal, 0.9},   {game::kFlyingBrakeVertical, 0.9},
    {game::kFlyingGlideDamping, 0.9},     {game::kFlyingFollowClimb, 0.1},       {game::kFlyingFollowDamping, 0.9},
    {game::kFlyingFollowLimit, 0.2},      {game::kFlyingFollowDeceleration, 0.1}, {game::kFlyingRecoilFactor, 0.9},
    {game::kFlyingChargeLift, 0.1},       {game::kFlyingChargeBrakeLimit, 0.5},  {game::kFlyingChargeBrake, 0.9},
    {game::kFlyingDescentLimit, 0.5},    {game::kFlyingDescentDamping, 0.9},    {game::kFlyingStaggerFactor, 0.95},
    {game::kFlyingDefeatClimbLimit, 0.5}, {game::kFlyingDefeatClimbFactor, 0.95}, {game::kSpinnerShrink, 0.98},
    {game::kSpinnerSmallestScale, 0.3},   {game::kSpinnerSpeedBase, 1.2},        {game::kHomingShotShrink, 0.99},
    {game::kHomingShotSmallestScale, 0.3},
};

void write_flying_data(std::uint8_t* rdram) {
    write_form_type(rdram);
    game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, stage_thing_type(0)).set_hit_points(kBossHitPoints);
    for (const std::uint32_t type : kFlyingSpawnedTypes) write_spawned_type(rdram, type);
    for (const DoubleValue& d : kFlyingDoubles) recomp::store_f64(rdram, d.address, d.value);
    recomp::store_f32(rdram, game::kSpinnerStartScale, 1.0f);
    recomp::store_f32(rdram, game::kHomingShotStartScale, 1.0f);
}

void write_form_animations(std::uint8_t* rdram, DataArea& area) { write_character_animation_bank(rdram, area, kStage2FormAnimationBank); }

// ---- the arena boss

// The types it spawns that the cartridge does not otherwise hold: its thrown weapon (300, without
// a model: the boss frees it at once and goes on), its shots (321), its reward (66) and its
// explosions (393). Its companions and fragments (394) and its puffs (353) are the cartridge's
// already; the other reward, type 46, is a scene model.
constexpr std::uint32_t kArenaSpawnedTypes[] = {66, 300, 321, 393};
constexpr std::uint32_t kArenaMessageGroup = 9;

// It walks gaining 0.05 a frame, and its drop bounces until its speed along x is below 0.5. Until
// it lands, the height below which it is put back is -100; it runs at 3 a frame from afar; the
// flashes' fall damps it by 0.9 a frame along the floor; the defeat's camera glide settles by 0.9
// a frame. It and the character are put back about the floor's middle.
constexpr DoubleValue kArenaDoubles[] = {
    {game::kArenaWalkAcceleration, 0.05}, {game::kArenaBounceStopLimit, 0.5}, {game::kArenaLandingDamping, 0.9},
    {game::kArenaGlideDamping, 0.9},
};
struct FloatValue {
    std::uint32_t address;
    float value;
};
constexpr FloatValue kArenaFloats[] = {
    {game::kArenaFirstFallLimit, -100.0f}, {game::kArenaFarRunSpeed, 3.0f},  {game::kArenaBossPutBackZ, 0.0f},
    {game::kArenaPlayerPutBackZ, 0.0f},    {game::kArenaEyePutBackZ, 0.0f}, {game::kArenaTargetPutBackZ, 0.0f},
};

void write_arena_data(std::uint8_t* rdram) {
    write_form_type(rdram);
    game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, stage_thing_type(0)).set_hit_points(kBossHitPoints);
    for (const std::uint32_t type : kArenaSpawnedTypes) write_spawned_type(rdram, type);
    for (const DoubleValue& d : kArenaDoubles) recomp::store_f64(rdram, d.address, d.value);
    for (const FloatValue& f : kArenaFloats) recomp::store_f32(rdram, f.address, f.value);
}

// Its conversations: the greetings by its encounter (0 to 3), the second greetings (4 to 7) and
// the closing messages (8, 9).
void write_arena_messages(std::uint8_t* rdram, DataArea& area) {
    using Pages = std::vector<std::string_view>;
    write_message_group(rdram, area, kArenaMessageGroup,
                        {Pages{"Welcome to my arena."}, Pages{"Back again?"}, Pages{"Again?"}, Pages{"Once more."},
                         Pages{"Now come closer."}, Pages{"Closer."}, Pages{"Come."}, Pages{"Here."},
                         Pages{"You have beaten me."}, Pages{"Beaten again."}});
}

// ---- the brood boss

// The types it spawns that the cartridge does not otherwise hold: its victory figure (412), the
// figure's reward (62, and 66 once that progress is achieved) and its smoke (393). Its eggs and
// blobs (128), sparks and fragments (410), rays (457) and puffs and fireball (353) are the
// cartridge's already.
constexpr std::uint32_t kBroodSpawnedTypes[] = {62, 66, 393, 412};

// The charge gains 0.2 a frame, the skid and the halt damp by 0.9 and end below 0.5; the leap
// takes a twentieth of the distance beyond 140 (a fiftieth when nearer), falls 0.3 faster each
// frame, loses a fifth of its speed on each landing and ends below 0.5. The eggs climb by a tenth
// of a random 0 to 60, grow by 0.01 a frame from 0.5 to a size by the boss's hits and are thrown
// the slower the more hits it took; they bounce back with 0.8 of their speed along the floor and
// half of it up. The pods grow by 0.1 a frame; the fragments, sparks and blobs spread and climb by
// small factors; every sound of theirs plays at its own pitch. The glow grows from 0.1 by 0.02 and
// then 0.01 a frame, the fireball by 0.1; the figure's reward appears 30 above it, and its parts
// step by 0.5.
constexpr DoubleValue kBroodDoubles[] = {
    {game::kBroodChargeGain, 0.2},       {game::kBroodSkidDamping, 0.9},      {game::kBroodSkidStopLimit, 0.5},
    {game::kBroodHaltDamping, 0.9},      {game::kBroodLeapFarFactor, 0.05},   {game::kBroodLeapNearFactor, 0.02},
    {game::kBroodLeapStopLimit, 0.5},    {game::kBroodLeapFall, 0.3},         {game::kBroodLeapLandingDamping, 0.8},
    {game::kBlobSetUpPitch, 1.0},        {game::kBlobJumpFactor, 0.02},       {game::kBlobJumpPitch, 1.0},
    {game::kBlobBossBurstPitch, 1.0},    {game::kBlobBossFlightPitch, 1.0},   {game::kBlobPlayerBurstPitch, 1.0},
    {game::kEggClimbFactor, 0.1},        {game::kEggScaleFactor, 0.5},        {game::kEggScaleBase, 1.0},
    {game::kEggMotionPerHit, 0.1},       {game::kEggMotionBase, 1.0},         {game::kEggThrowFactor, 0.05},
    {game::kEggGrowth, 0.01},            {game::kEggBurstPitch, 1.0},         {game::kEggSettlePitch, 1.0},
    {game::kEggBouncePitch, 1.0},        {game::kEggBounceHorizontal, 0.8},   {game::kEggBounceVertical, 0.5},
    {game::kPodGrowth, 0.1},             {game::kPodFragmentClimb, 0.1},      {game::kPodFragmentSpread, 0.02},
    {game::kOrbitBurstPitch, 1.0},       {game::kOrbitFragmentClimb, 0.1},    {game::kOrbitFragmentSpread, 0.02},
    {game::kSparkSpeedFactor, 0.01},     {game::kSparkClimbFactor, 0.05},     {game::kGlowGrowth, 0.02},
    {game::kGlowLateGrowth, 0.01},       {game::kFireballGrowth, 0.1},        {game::kFireballSwell, 0.1},
    {game::kFigureRewardHeight, 30.0},   {game::kFigureFirstRewardHeight, 30.0}, {game::kFigurePartStep, 0.5},
};
// Its box on this floor: below -190 or above 190 on either axis it is put back on the bound. The
// debris falls over a square of 1514 by 983 about the floor's middle.
constexpr float kBroodArenaBox[] = {-190.0f, -190.0f, 190.0f, -190.0f, -190.0f, 190.0f};
constexpr float kBroodDebrisCorner[] = {-757.0f, -491.0f};
constexpr FloatValue kBroodFloats[] = {
    {game::kBroodFireballScale, 1.0f}, {game::kBlobDefaultScale, 1.0f}, {game::kEggStartScale, 0.5f}, {game::kGlowStartScale, 0.1f},
};
constexpr std::uint32_t kRayAnglePairs = 8;

void write_brood_data(std::uint8_t* rdram) {
    write_form_type(rdram);
    for (const std::uint32_t type : kBroodSpawnedTypes) write_spawned_type(rdram, type);
    for (const DoubleValue& d : kBroodDoubles) recomp::store_f64(rdram, d.address, d.value);
    for (const FloatValue& f : kBroodFloats) recomp::store_f32(rdram, f.address, f.value);
    for (std::uint32_t i = 0; i < std::size(kBroodArenaBox); i++) recomp::store_f32(rdram, game::kBroodArenaBox + 4 * i, kBroodArenaBox[i]);
    for (std::uint32_t i = 0; i < std::size(kBroodDebrisCorner); i++) {
        recomp::store_f32(rdram, game::kBroodDebrisCorner + 4 * i, kBroodDebrisCorner[i]);
    }
    for (std::uint32_t k = 0; k < kRayAnglePairs; k++) store_radians_pair(rdram, game::kRayAngleFactors + 16 * k);
}

}  // namespace flying_arena_brood_boss_stages
}  // namespace

const TestStage& brood_boss_stage() {
    using namespace flying_arena_brood_boss_stages;
    // Above the floor's front edge: it drops onto the floor (a move that starts on a surface does
    // not cross it), greets the character at once (the floor lies within 500 of it), then summons
    // and charges.
    static const TestStage stage = {
        .number = kBroodBossStage,
        .name = "the brood boss",
        .things = {{.name = "brood-boss", .callback = game::address_of::func_80056C20, .x = 0, .z = 150, .heading = 180, .y = 20}},
        .write_game_data = write_brood_data,
        .write_block_data = write_form_parts,
        .write_animations = write_form_animations,
        .spawns = {{.name = "victory-figure", .callback = game::address_of::func_8005AB14}},
    };
    return stage;
}

const TestStage& arena_boss_stage() {
    using namespace flying_arena_brood_boss_stages;
    // Above the floor's front edge: it fades in and sends out its companions there, then walks
    // off, drops onto the floor and bounces to a stop, and fights from there.
    static const TestStage stage = {
        .number = kArenaBossStage,
        .name = "the arena boss",
        .things = {{.name = "arena-boss", .callback = game::address_of::func_80054670, .x = 0, .z = 150, .heading = 180, .y = 100}},
        .write_game_data = write_arena_data,
        .write_block_data = write_form_parts,
        .write_messages = write_arena_messages,
        .write_animations = write_form_animations,
        .spawns = {{.name = "light-companion", .callback = game::address_of::func_800567A0}},
    };
    return stage;
}

const TestStage& flying_boss_stage() {
    using namespace flying_arena_brood_boss_stages;
    // At the floor's front edge, behind the character's start: it rises out of the floor, and its
    // attacks come down from 200 above it.
    static const TestStage stage = {
        .number = kFlyingBossStage,
        .name = "the flying boss",
        .things = {{.name = "flying-boss", .callback = game::address_of::func_80052250, .x = 0, .z = 170, .heading = 180}},
        .write_game_data = write_flying_data,
        .write_block_data = write_form_parts,
        .write_animations = write_form_animations,
    };
    return stage;
}

}  // namespace test::cartridge
