#include "support/cartridge/flying_arena_brood_boss_stages.hpp"

#include <stdexcept>

#include "objects/game_objects.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "support/cartridge/boss_stages.hpp"
#include "support/cartridge/player.hpp"
#include "support/cartridge/scene_models.hpp"

namespace test::cartridge {

namespace {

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

}  // namespace

const TestStage& flying_boss_stage() {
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
