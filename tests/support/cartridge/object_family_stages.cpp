#include "support/cartridge/object_family_stages.hpp"
#include "support/cartridge/writers.hpp"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <numbers>
#include <stdexcept>
#include <string>

#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "shared/game_objects.hpp"

namespace test::cartridge {

namespace {
namespace object_family_stages {

namespace fn = game::address_of;
constexpr std::uint32_t kPlain = game::objects::kNoModel | game::objects::kNoShadow;
constexpr std::uint32_t kModelled = game::objects::kNoShadow;  // a model without geometry, no shadow
// Every modelled thing has this many parts (a type's part count serves both stages).
constexpr std::uint32_t kParts = 3;

StageThing plain(std::string_view name, std::uint32_t callback, std::uint32_t kind, std::int32_t x, std::int32_t z) {
    return {.name = name, .callback = callback, .kind = kind, .x = x, .z = z};
}
StageThing modelled(std::string_view name, std::uint32_t callback, std::uint32_t kind, std::int32_t x, std::int32_t z) {
    return {.name = name, .callback = callback, .kind = kind, .x = x, .z = z, .flags = kModelled, .parts = kParts};
}
StageThing with_word(StageThing thing, std::uint32_t field, std::uint32_t value) {
    thing.word_field = field;
    thing.word_value = value;
    return thing;
}
StageThing facing(StageThing thing, std::int32_t heading) {
    thing.heading = heading;
    return thing;
}

void write_family_data(std::uint8_t* rdram);

// The stage pieces the objects of stage 4 name: the area entries behind the floor's own (all
// zero, so not solid and never drawn) up to the gate's two, 47 and 48.
constexpr std::uint32_t kObjectStageAreaRoom = 49;
constexpr std::uint16_t kSwitchPieces[] = {40, 41, 42};
constexpr std::uint16_t kSwitchBits[] = {0x10, 0x20, 0x40};
constexpr std::uint16_t kDoorPiece = 43;
// The kind of the actors' slots (20 to 39), which the player's shot is tested against.
constexpr std::uint32_t kActorKind = 2;
// The player's shot: the projectile type of character type 0, which flies with its type's
// behaviour, the straight shot.
constexpr std::uint32_t kPlayerShotType = 305;
// The types the things spawn: the containers' item (the drop table's), the burst's pieces and
// the missile's puffs, the motes, the ring's members and the torpedo's puffs.
constexpr std::uint32_t kDroppedItemType = 21, kPieceType = 352, kMoteType = 387, kRingMemberType = 395,
                        kTorpedoPuffType = 416;

// Stage 4. The character starts at (0, 0, 120) facing -z (heading 180): the target stands ahead
// of it on that line, within the aim of its shot; the others stand on the floor's sides. Kind 1
// keeps two of its sixteen slots free for the containers' drops.
const TestStage& make_object_stage() {
    static const TestStage stage = {
        .number = kObjectStage,
        .name = "objects and the player's shot",
        .things =
            {
                plain("floating-platform", fn::func_800290D0, 1, -170, 170),
                plain("slow-level", fn::func_800292FC, 1, -170, 110),
                plain("fast-level", fn::func_800294B8, 1, -170, 50),
                // Slides along +z at 2 a frame from z = -150 until it reaches z = 0 (its end word 0).
                facing(with_word(plain("slide", fn::func_80027A44, 1, -170, -150), 0xA8, 2), 0),
                plain("fade-starter", fn::func_80028A28, 1, -170, -10),
                plain("stepping-riser", fn::func_80028AFC, 1, -170, -70),
                plain("wanderer", fn::func_80028C00, 1, -110, 170),
                plain("collectible", fn::func_8002D07C, 1, -110, 110),
                plain("spinning-container", fn::func_8002D7AC, 1, -110, 50),
                plain("squashing-container", fn::func_8002D998, 1, -110, -10),
                plain("sinking-switch", fn::func_800295F0, 1, -110, -70),
                modelled("swinging-gate", fn::func_80029A18, 1, 170, 170),
                plain("door", fn::func_80029DCC, 1, 170, 110),
                modelled("colour-settings-editor", fn::func_8002A80C, 1, 170, 50),
                {.name = kShotTarget, .callback = fn::func_8002F4C8, .kind = kActorKind, .x = 0, .z = -60,
                 .flags = kModelled, .parts = 1, .sphere = 20.0f},
                // Here, where nothing else spawns its pieces' type.
                plain("three-way-burst", fn::func_8002CF48, 3, 170, -10),
            },
        .write_game_data = write_family_data,
        .area_room = kObjectStageAreaRoom,
        .spawns = {{"player-shot", kPlayerShotType}, {"dropped-item", kDroppedItemType}, {"burst-piece", kPieceType}},
    };
    return stage;
}

// Stage 5: kind 1 holds the effects (16), kind 3 (slots 40 to 75) the rest, kind 9 the bursting
// shot's companion. Nothing stands in the actors' slots, so the missile flies straight on.
const TestStage& make_effect_stage() {
    static const TestStage stage = {
        .number = kEffectStage,
        .name = "effects, shots and movers",
        .things =
            {
                plain("vanish", fn::func_8002CDE0, 1, -170, 170),
                modelled("growing-cycler", fn::func_8002C920, 1, -170, 90),
                modelled("frame-cycler", fn::func_8002CA7C, 1, -170, 50),
                modelled("fading-cycler", fn::func_8002CB3C, 1, -170, 10),
                modelled("falling-cycler", fn::func_8002CC70, 1, -170, -30),
                plain("small-spark", fn::func_8002B8A8, 1, -170, -70),
                plain("wide-spark", fn::func_8002BB54, 1, -170, -110),
                plain("glow-spark", fn::func_8002BE04, 1, -170, -150),
                plain("puff", fn::func_8002A4F0, 1, -130, 170),
                plain("ring-effect", fn::func_8002A6A4, 1, -130, 130),
                plain("rising-puff", fn::func_8002C0BC, 1, -130, 90),
                plain("shrinker", fn::func_8002C20C, 1, -130, 50),
                plain("fading-riser", fn::func_8002C2D0, 1, -130, 10),
                plain("smoke", fn::func_8002C3AC, 1, -130, -30),
                plain("colour-keeper", fn::func_8002C81C, 1, -130, -70),
                plain("streak", fn::func_8002C844, 3, -130, -110),
                plain("mote-spawner", fn::func_8002B04C, 3, -130, -150),
                plain("eye-particle", fn::func_8002B6D4, 3, -90, 170),
                // The shots fly off toward the floor's far side (heading 180: -z).
                facing(plain("slow-shot", fn::func_8002DEF0, 3, -90, 130), 180),
                facing(with_word(modelled("bursting-shot", fn::func_8002E250, 3, -90, 90), 0xAC, 240), 180),
                // The strike and the burst follow their owner, slot 0 (the character), as the
                // player's projectile handler sets them.
                modelled("strike", fn::func_8002E5F0, 3, -90, 50),
                modelled("burst-centre", fn::func_8002EA24, 3, -90, 10),
                modelled("burst-spark", fn::func_8002E7F8, 3, -90, -30),
                facing(plain("homing-missile", fn::func_8002ECD0, 3, -90, -70), 180),
                modelled("torpedo", fn::func_80031254, 3, -90, -110),
                plain("orbiter", fn::func_8002F624, 3, -90, -150),
                modelled("drifting-companion", fn::func_8002F820, 3, 90, 170),
                plain("repeller", fn::func_8002FAAC, 3, 90, 130),
                plain("pickup", fn::func_8002FC18, 3, 90, 90),
                plain("spiral", fn::func_8002F2F0, 3, 90, 50),
                plain("ripple", fn::func_8002FCE8, 3, 90, 10),
                plain("bubble", fn::func_8002FDAC, 3, 90, -30),
                plain("ring-mover", fn::func_8002FEC8, 3, 90, -70),
                plain("spinner", fn::func_80030ADC, 3, 90, -110),
                plain("centroid-keeper", fn::func_80030B38, 3, 90, -150),
                plain("high-type-cycler", fn::func_800300F4, 3, 130, 170),
                plain("low-type-cycler", fn::func_80030224, 3, 130, 130),
                plain("move-editor", fn::func_80030354, 3, 130, 90),
                modelled("part-editor", fn::func_800304F8, 3, 130, 50),
                plain("scale-editor", fn::func_800306D8, 3, 130, 10),
                plain("light-colour-editor", fn::func_800307EC, 3, 130, -30),
                plain("rotation-editor", fn::func_8003099C, 3, 130, -70),
                plain(kBurstCompanion, fn::func_80030ADC, 9, -90, 90),
            },
        .write_game_data = nullptr,
        .spawns = {{"mote", kMoteType}, {"ring-member", kRingMemberType}, {"torpedo-puff", kTorpedoPuffType},
                    {"missile-puff", kPieceType}},
    };
    return stage;
}

constexpr double kPi = std::numbers::pi;

void store_f64s(std::uint8_t* rdram, std::uint32_t at, std::initializer_list<double> values) {
    for (const double v : values) {
        recomp::store_f64(rdram, at, v);
        at += 8;
    }
}
void store_f32s(std::uint8_t* rdram, std::uint32_t at, std::initializer_list<float> values) {
    for (const float v : values) {
        recomp::store_f32(rdram, at, v);
        at += 4;
    }
}

std::size_t thing_index(const TestStage& stage, std::string_view name) {
    for (std::size_t i = 0; i < stage.things.size(); i++) {
        if (stage.things[i].name == name) return i;
    }
    throw std::invalid_argument("stage " + std::to_string(stage.number) + " places nothing named " + std::string(name));
}

// The types the things spawn: the player's shot (the target's sphere as its model, while stage 4
// is loaded), the containers' dropped item, the burst's pieces and the missile's puffs (type 352,
// which shrink and go), the motes, the ring's members and the torpedo's puffs.
void write_spawned_types(std::uint8_t* rdram) {
    const auto record = [&](std::uint32_t type, std::uint32_t callback, std::uint32_t flags) {
        write_spawned_type(rdram, type, callback, flags);
        return game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, type);
    };
    const game::GameObjectTypeInfo shot = record(kPlayerShotType, fn::func_8002DB90, kModelled);
    shot.set_part_descriptions(test_stage_thing_model(object_stage(), thing_index(object_stage(), kShotTarget)));
    shot.set_part_count(1);
    shot.set_root_count(0);
    record(kDroppedItemType, fn::func_80037AE0, kPlain);
    record(kPieceType, fn::func_8002C20C, kPlain);
    record(kMoteType, fn::func_8002B3A8, kPlain);
    record(kRingMemberType, fn::func_8002FEC8, kPlain);
    record(kTorpedoPuffType, fn::func_80030D7C, kPlain);
    // The modelled things' parts show frames of their type's model (the cyclers 40 to 45, the
    // drifting companion 51 and 52): the title figure's model, whose frame table runs to 140,
    // has them all.
    constexpr std::uint16_t kManyFramedModel = 40;
    for (const TestStage* stage : {&object_stage(), &effect_stage()}) {
        for (std::size_t i = 0; i < stage->things.size(); i++) {
            if (stage->things[i].parts == 0) continue;
            game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, stage_thing_type(i)).set_model(kManyFramedModel);
        }
    }
    const std::uint32_t target_type = stage_thing_type(thing_index(object_stage(), kShotTarget));
    game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, target_type)
        .set_hit_points(static_cast<std::int16_t>(kShotTargetHitPoints));
}

// Stage 4's tables: the switches' pieces and bits, door 0 (opening to 90 degrees by 3 a frame
// while the character is within 150 of its start), the item drops.
void write_object_tables(std::uint8_t* rdram) {
    for (std::uint32_t i = 0; i < 3; i++) {
        recomp::store_u16(rdram, game::kSwitchPieces + 2 * i, kSwitchPieces[i]);
        recomp::store_u16(rdram, game::kSwitchBits + 2 * i, kSwitchBits[i]);
    }
    recomp::store_f32(rdram, game::kDoorOpenAngles, 90.0f);
    recomp::store_f32(rdram, game::kDoorSteps, 3.0f);
    recomp::store_f32(rdram, game::kDoorTriggerX, 0.0f);
    recomp::store_f32(rdram, game::kDoorTriggerY, 0.0f);
    recomp::store_f32(rdram, game::kDoorTriggerZ, 120.0f);
    recomp::store_u16(rdram, game::kDoorPieces, kDoorPiece);
    recomp::store_u16(rdram, game::kDoorDistanceModes, 0);
    for (std::uint32_t i = 0; i < 8; i++) recomp::store_s16(rdram, game::kDropItemTypes + 2 * i, kDroppedItemType);
}

// The torpedo's one path, in game data 1's free space: a start on the floor's right half, two
// legs of 60 frames and the end marker.
constexpr std::uint32_t kTorpedoPath = 0x802C0000;
void write_torpedo_path(std::uint8_t* rdram) {
    struct Waypoint {
        float x, y, z;
        std::int16_t frames;  // the first: the starting yaw
    };
    constexpr Waypoint kPath[] = {{60, 0, -100, 0}, {60, 0, 60, 60}, {-20, 0, 60, 60}, {0, 0, 0, 0}};
    for (std::uint32_t i = 0; i < std::size(kPath); i++) {
        const std::uint32_t at = kTorpedoPath + 16 * i;
        store_f32s(rdram, at, {kPath[i].x, kPath[i].y, kPath[i].z});
        recomp::store_s16(rdram, at + 12, kPath[i].frames);
        recomp::store_s16(rdram, at + 14, 0);
    }
    recomp::store_u32(rdram, game::kTorpedoPaths, kTorpedoPath);
}

// The behaviours' constants: angles to radians as (pi, 180); growth and shrink factors that end
// each effect within a second or two; the sounds they play the cartridge's move sound.
void write_family_constants(std::uint8_t* rdram) {
    for (const std::uint32_t pair :
         {game::kSlideCosFactors, game::kBurstShotAngleFactors, game::kStrikeAngleFactors, game::kBurstSparkAngleFactors,
          game::kMissileRadians, game::kMissileTurnRadians, game::kSpiralRadians, game::kRingMoverRadians,
          game::kTorpedoPuffRadians, game::kTorpedoRadians}) {
        store_radians_pair(rdram, pair);
    }
    recomp::store_f64(rdram, game::kPlatformBobFactor, kPi / 180.0);
    store_f32s(rdram, game::kWanderRiseLimits, {20.0f, 40.0f});
    // Effects.
    store_f32s(rdram, game::kPuffRiseSpeed, {2.0f, 0.1f});
    store_f64s(rdram, game::kPuffGrowFactor, {0.9, 0.05, 0.1});
    recomp::store_f32(rdram, game::kRingStartScale, 0.2f);
    store_f64s(rdram, game::kRingGrowthStep, {0.02, 0.05, 0.1});
    store_f32s(rdram, game::kMoteBoxHalfWidth, {325.0f, 100.0f});
    store_f64s(rdram, game::kMotePulseRadians, {kPi / 180.0, 0.2});
    store_f32s(rdram, game::kMoteFadeStart, {600.0f, 800.0f});
    store_f32s(rdram, game::kEyeParticleHeights, {-1000.0f, -200.0f});
    recomp::store_f64(rdram, game::kWideSparkRed, 6.0);
    recomp::store_f32(rdram, game::kGlowSparkScale, 1.0f);
    recomp::store_f64(rdram, game::kGlowSparkRed, 6.0);
    recomp::store_f32(rdram, game::kRisingPuffScale, 0.5f);
    recomp::store_f64(rdram, game::kRisingPuffGrowth, 1.02);
    store_f64s(rdram, game::kShrinkerFactor, {0.9, 0.1, 0.01});
    recomp::store_f32(rdram, game::kSmokeStartScale, 0.5f);
    store_f64s(rdram, game::kSmokeGrowth, {0.01, 0.01, 0.95, 0.01});
    recomp::store_f32(rdram, game::kStreakWidth, 0.5f);
    store_f64s(rdram, game::kGrowerStartFactor, {0.5, 0.98, 0.2, 0.95, 1.5, 0.5});
    store_f32s(rdram, game::kGrowthTargets, {0.5f, 0.3f, 0.2f, 0.1f});
    store_f64s(rdram, game::kContainerShrinkFactor, {0.9, 0.1, 0.5, 1.05});
    // Shots, strikes, the missile and the torpedo.
    recomp::store_f32(rdram, game::kBlastStartScale, 0.5f);
    recomp::store_f64(rdram, game::kBurstShotFallFactor, 0.5);
    recomp::store_f64(rdram, game::kBlastGrowth, 1.02);
    store_f64s(rdram, game::kBurstSparkGrowth, {1.02, 0.5});
    store_f64s(rdram, game::kBurstCentreGrowth, {1.05, 0.9});
    recomp::store_s16(rdram, game::kBurstSound, 12);
    recomp::store_s16(rdram, game::kCharacterStepSound, 12);
    store_f64s(rdram, game::kTorpedoPuffGrowth, {1.02});
    recomp::store_f64(rdram, game::kTorpedoPuffScale, 0.5);
    recomp::store_f64(rdram, game::kTorpedoTurnFraction, 0.1);
    // Movers and editors.
    recomp::store_f64(rdram, game::kSpiralShrinkFactor, 0.98);
    store_f64s(rdram, game::kInflateStep, {0.1, 0.02, 1.02, 1.0});
    store_f32s(rdram, game::kBubbleWidthFactors, {1.0f, 1.1f, 1.2f, 1.1f, 1.0f, 0.9f});
    store_f64s(rdram, game::kMoverScaleUp, {0.1, 0.1, 1.0, 1.0, 1.0, 0.1, 0.1, 0.1, 1.0, 0.1, 0.1});
}

void write_family_data(std::uint8_t* rdram) {
    write_spawned_types(rdram);
    write_object_tables(rdram);
    write_torpedo_path(rdram);
    write_family_constants(rdram);
}

}  // namespace object_family_stages
}  // namespace

const TestStage& object_stage() {
    using namespace object_family_stages;
    return make_object_stage();
}
const TestStage& effect_stage() {
    using namespace object_family_stages;
    return make_effect_stage();
}

}  // namespace test::cartridge
