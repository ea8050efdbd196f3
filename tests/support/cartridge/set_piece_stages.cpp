#include "support/cartridge/set_piece_stages.hpp"

#include <array>
#include <cmath>
#include <numbers>

#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/game_objects.hpp"
#include "support/cartridge/placement_lists.hpp"

namespace test::cartridge {

namespace {
namespace set_piece_stages {


// Everything the set pieces spawn by type number gets a record without a model and without a
// shadow, and no behaviour of its own unless a set piece gives it one: the gates, figures, carriers,
// summoned objects, zone and part objects, the trigger and talking objects, the puffs and the
// markers the stages' placement lists spawn.
constexpr std::uint32_t kMarkerType = 395;          // what every placement list of a part or zone spawns
constexpr std::uint32_t kMarkerKind = 3;
constexpr std::uint32_t kFirstConeType = 396;       // the ring spawner's six objects: 396 to 401
constexpr std::uint32_t kConeKind = 3;
constexpr std::uint32_t kSpawnedTypes[] = {
    28,  29,  42,  44,  50,  56,  79,  80,  81,  82,  90,  96,  98,  99,  105, 109, 128, 129, 388, 391, 393,
    394, 440, 441, 442, 443, 444, 445, 450, 454, 457, 460, 461, kMarkerType,
    kFirstConeType, kFirstConeType + 1, kFirstConeType + 2, kFirstConeType + 3, kFirstConeType + 4, kFirstConeType + 5};
constexpr std::uint32_t kFirstAnimatedType = 90, kAnimatedTypes = 37;

// The grey object's palette, in game data 1 past what the cartridge writes there.
constexpr std::uint32_t kGreyObjectPalette = 0x802FF000;
constexpr std::uint32_t kPaletteEntries = 256;

constexpr double kPi = std::numbers::pi;

StageThing thing(std::string_view name, std::uint32_t callback, std::int32_t x, std::int32_t z) {
    return {.name = name, .callback = callback, .x = x, .z = z};
}

void write_type_records(std::uint8_t* rdram) {
    for (std::uint32_t type : kSpawnedTypes) {
        const auto info = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, type);
        if (info.type_word() != 0) continue;  // a record the cartridge already holds stays
        write_spawned_type(rdram, type);
        // The animated types start no animation: they have no model to play it on.
        if (type >= kFirstAnimatedType && type < kFirstAnimatedType + kAnimatedTypes) {
            game::GameObjectAnimStart::element(rdram, game::kGameObjectAnimStarts, type - kFirstAnimatedType)
                .set_bank(game::GameObjectAnimStart::kNoBank);
        }
    }
}

// The ring spawner's script: one of each cone-path object, ten frames apart, each with the
// words its behaviour reads (+0xD0, +0xD4).
struct RingEntry {
    std::int16_t frame;
    std::uint32_t behaviour;
    float angle, radius, height;
    std::int16_t d0, d4;
};
const RingEntry kRing[] = {
    {10, game::address_of::func_80069B24, 0.0f, 0.0f, 0.0f, 1, 0},    // rises, spins, flies off
    {20, game::address_of::func_80069D4C, 90.0f, 10.0f, 50.0f, 0, 0},  // drifts toward the axis, falls
    {30, game::address_of::func_80069E60, 0.0f, -1.0f, 0.0f, 0, 30},  // follows, drops children
    {40, game::address_of::func_8006A3BC, 180.0f, 0.0f, 300.0f, 0, 0}, // falls turning left
    {50, game::address_of::func_8006A500, 270.0f, 0.0f, 0.0f, 1, 10},  // climbs one unit a frame
    {60, game::address_of::func_8006A57C, 0.0f, 0.0f, 0.0f, 3, 0},    // rises, chases, drops three
};

void write_ring_script(std::uint8_t* rdram) {
    for (std::uint32_t i = 0; i < std::size(kRing); i++) {
        const auto e = game::RingSpawnEntry::element(rdram, game::kRingSpawnScript, i);
        e.set_frame(kRing[i].frame);
        e.set_kind(kConeKind);
        e.set_type(static_cast<std::uint16_t>(kFirstConeType + i));
        e.set_angle(kRing[i].angle);
        e.set_radius(kRing[i].radius);
        e.set_height(kRing[i].height);
        e.set_behaviour(kRing[i].behaviour);
        e.set_words(0, kRing[i].d0);
        e.set_words(1, kRing[i].d4);
    }
}

void write_cone_constants(std::uint8_t* rdram) {
    // A cylinder of radius 600 about the vertical axis (no slope), the sine and cosine of degrees.
    recomp::store_f64(rdram, game::kConeSinPi, kPi);
    recomp::store_f64(rdram, game::kConeSinHalfTurn, 180.0);
    recomp::store_f64(rdram, game::kConeCosPi, kPi);
    recomp::store_f64(rdram, game::kConeCosHalfTurn, 180.0);
    recomp::store_f32(rdram, game::kConeSinBaseHeight, 0.0f);
    recomp::store_f32(rdram, game::kConeSinSlope, 0.0f);
    recomp::store_f32(rdram, game::kConeCosBaseHeight, 0.0f);
    recomp::store_f32(rdram, game::kConeCosSlope, 0.0f);
    const std::pair<std::uint32_t, double> doubles[] = {
        {game::kConeRiseDamping, 0.95},   {game::kConeSpinUp, 0.05},        {game::kConeSpinDown, 0.05},
        {game::kConeFallAcceleration, 0.1}, {game::kConeDriftLimit, 0.0},   {game::kConeDriftFall, 0.1},
        {game::kConeClimbBraking, 0.05},  {game::kConeSwing, 0.1},          {game::kConeFlyOffBraking, 0.05},
        {game::kConeFlyOffSpread, 0.1},   {game::kConeChaseShare, 0.05},    {game::kConeChildTurn, 0.5},
        {game::kConeLeftTurn, 0.01},      {game::kConeRightTurn, 0.01},     {game::kConeRiseLimit, 1.0},
        {game::kConeRiseBraking, 0.9},    {game::kConeChaseLeft, 0.05},     {game::kConeChaseRight, 0.05},
        {game::kConeHoverLimit, 1.0},     {game::kConeHoverBraking, 0.9},   {game::kConeSinkAcceleration, 0.1},
    };
    for (const auto& [at, value] : doubles) recomp::store_f64(rdram, at, value);
    recomp::store_f32(rdram, game::kConeDriftSpeed, 1.0f);
}

void write_chamber_constants(std::uint8_t* rdram) {
    recomp::store_f64(rdram, game::kFlickerRadians, kPi);
    recomp::store_f64(rdram, game::kFlickerRadians + 8, 180.0);
    for (std::uint32_t i = 0; i < 6; i++) recomp::store_f64(rdram, game::kLitChamberColourSlopes + 8 * i, 0.25);
    recomp::store_f64(rdram, game::kRisingEffectScale, 0.02);
    recomp::store_f64(rdram, game::kRisingEffectWideScale, 0.01);
    recomp::store_f64(rdram, game::kRingRadians, kPi);
    recomp::store_f64(rdram, game::kRingRadians + 8, 180.0);
    // The arena's second zone box holds the character's start (0, 0, 120): z up to 200.
    recomp::store_f32(rdram, game::kSecondZoneFarZ, 200.0f);
    // The water level's idle sound plays above this height.
    recomp::store_f32(rdram, game::kWaterIdleSoundHeight, -1000.0f);
    // The surface watcher's list: one marker.
    PlacementListWriter watch_list;
    watch_list.add({.kind = kMarkerKind, .type = kMarkerType, .x = 100, .y = 0, .z = -100, .has_group = false, .group = 0, .words = {}});
    watch_list.write(rdram, game::kSurfaceWatchList);
    // The rising water's mark list holds only its end: no record is cleared.
    recomp::store_u16(rdram, game::kRisingWaterMarks, 0xFFFF);
    // Seven zones along the x axis, the first about the character's start.
    for (std::uint32_t z = 0; z < 7; z++) {
        const auto zone = game::StreamZone::element(rdram, game::kStreamZones, z);
        zone.set_centre(0, static_cast<float>(600 * z));
        zone.set_centre(1, 0.0f);
        zone.set_centre(2, 0.0f);
        zone.set_radius(300.0f);
    }
}

// The item gallery: its grid's cells and frames, and page records whose items the new game has
// not collected (so every page shows its four cells empty).
constexpr std::uint16_t kUncollectedItem = 61;
constexpr std::uint32_t kGalleryPages = 8, kCellsPerPage = 4;

void write_gallery(std::uint8_t* rdram) {
    const std::int16_t cells[4][3] = {{-60, 40, 0}, {60, 40, 0}, {-60, -40, 0}, {60, -40, 0}};
    for (std::uint32_t i = 0; i < 4; i++) {
        for (std::uint32_t k = 0; k < 3; k++) {
            recomp::store_s16(rdram, game::kGalleryCells + 2 * (3 * i + k), cells[i][k]);
            recomp::store_s16(rdram, game::kGalleryFrameCells + 2 * (3 * i + k), cells[i][k]);
        }
    }
    for (std::uint32_t r = 0; r < kGalleryPages * kCellsPerPage; r++) {
        const auto record = game::GalleryRecord::element(rdram, game::kGalleryRecords, r);
        record.set_item(kUncollectedItem);
        record.set_display_scale(1.0f);
    }
}

void write_area_constants(std::uint8_t* rdram) {
    recomp::store_f64(rdram, game::kAreaDegreesToRadians, kPi / 180.0);
    recomp::store_f64(rdram, game::kAreaLightBase, 40.0);
    recomp::store_f32(rdram, game::kZoneElevenTop, -1500.0f);
    recomp::store_f32(rdram, game::kZoneTwelveTop, -700.0f);
    recomp::store_f32(rdram, game::kZoneFourteenTop, 300.0f);
    recomp::store_f32(rdram, game::kZoneElevenY, -3000.0f);
    // The burst grows in four exact steps to its full scale.
    recomp::store_f32(rdram, game::kBurstStartScale, 0.25f);
    recomp::store_f64(rdram, game::kBurstFullScale, 1.0);
    recomp::store_f64(rdram, game::kBurstScaleStep, 0.25);
    // The flash's frames and the grey levels (grey level n: red, green and blue n).
    for (std::uint32_t i = 0; i < game::kFlashFrames.count(); i++) recomp::store_u16(rdram, game::kFlashFrames + 2 * i, static_cast<std::uint16_t>(i));
    for (std::uint32_t n = 0; n < game::kGreyTable.count(); n++) {
        recomp::store_u16(rdram, game::kGreyTable + 2 * n, static_cast<std::uint16_t>(n << 11 | n << 6 | n << 1 | 1));
    }
}

// Game data 1: the grey object's palette (a ramp of colours) and its type's entry naming it.
void write_grey_palette(std::uint8_t* rdram, std::uint32_t grey_type) {
    for (std::uint32_t i = 0; i < kPaletteEntries; i++) {
        const std::uint32_t r = i % 32, g = (i / 8) % 32, b = 31 - i % 32;
        recomp::store_u16(rdram, kGreyObjectPalette + 2 * i, static_cast<std::uint16_t>(r << 11 | g << 6 | b << 1 | 1));
    }
    recomp::store_u32(rdram, game::kTypePalettes + 4 * grey_type, kGreyObjectPalette);
}

// One marker of a part's or a zone's group: a list that fits the 24 bytes between two of the
// eight-part area's lists.
void write_group_list(std::uint8_t* rdram, std::uint32_t at, std::uint16_t group, std::int32_t x) {
    PlacementListWriter list;
    list.add({.kind = kMarkerKind, .type = kMarkerType, .x = x, .y = 0, .z = -160, .has_group = true, .group = group, .words = {}});
    list.write(rdram, at);
}

void write_area_stage_lists(std::uint8_t* rdram, std::uint32_t, std::uint32_t) {
    const std::uint32_t lists[] = {game::kAreaPartList1, game::kAreaPartList2, game::kAreaPartList3, game::kAreaPartList4,
                                   game::kAreaPartList5, game::kAreaPartList6, game::kAreaPartList7, game::kAreaPartList8};
    for (std::uint32_t i = 0; i < std::size(lists); i++) write_group_list(rdram, lists[i], static_cast<std::uint16_t>(i + 1), -160 + 40 * static_cast<std::int32_t>(i));
}

std::size_t thing_index(const TestStage& stage, std::string_view name) {
    for (std::size_t i = 0; i < stage.things.size(); i++) {
        if (stage.things[i].name == name) return i;
    }
    return stage.things.size();
}

}  // namespace set_piece_stages
}  // namespace

std::vector<StageThing> stage_three_set_pieces() {
    using namespace set_piece_stages;
    return {
        thing("contact-arena", game::address_of::func_800655D0, -60, -160),
        thing("lit-chamber", game::address_of::func_80066BC8, 60, -160),
        thing("guard-chamber", game::address_of::func_80068890, 120, -160),
        thing("water-level", game::address_of::func_800678A0, 160, -100),
        thing("zone-streaming", game::address_of::func_80069220, 160, -20),
        thing("turning-mechanism", game::address_of::func_80068F14, 160, 60),
        thing("ring-spawner", game::address_of::func_80069880, 160, 140),
    };
}

std::vector<StageSpawn> stage_three_set_piece_spawns() {
    using namespace set_piece_stages;
    return {
        // The controllers' own step words: the arena's contact count, the chambers' summoning and
        // approach steps, the water level's summoning step, the zone streaming's arena step and the
        // ring spawner's next script entry.
        {.name = "arena-count", .callback = game::address_of::func_800655D0, .state_word = 0xC0},
        {.name = "lit-summoning", .callback = game::address_of::func_80066BC8, .state_word = 0xA8},
        {.name = "guard-approach", .callback = game::address_of::func_80068890, .state_word = 0xC0},
        {.name = "water-summoning", .callback = game::address_of::func_800678A0, .state_word = 0xA0},
        {.name = "stream-arena", .callback = game::address_of::func_80069220, .state_word = 0xD4},
        {.name = "ring-entry", .callback = game::address_of::func_80069880, .state_word = 0xA8},
        // The arena's zone spawners by their inside counters (0 outside the box, 2 inside).
        {.name = "first-zone-spawner", .callback = game::address_of::func_80065C70, .state_word = 0xA8},
        {.name = "second-zone-spawner", .callback = game::address_of::func_80065E7C, .state_word = 0xAC},
        {.name = "third-zone-spawner", .callback = game::address_of::func_80066088, .state_word = 0xB0},
        {.name = "lit-trigger", .callback = game::address_of::func_800669B0},
        {.name = "guard-trigger", .callback = game::address_of::func_80068680},
        {.name = "rising-puff", .callback = game::address_of::func_8002CB3C},
        {.name = "rising-cone", .callback = game::address_of::func_80069B24},
        {.name = "drifting-cone", .callback = game::address_of::func_80069D4C},
        {.name = "following-cone", .callback = game::address_of::func_80069E60},
        {.name = "turning-cone", .callback = game::address_of::func_8006A3BC},
        {.name = "climbing-cone", .callback = game::address_of::func_8006A500, .state_word = game::ConePathObject::kConeHeight},
        {.name = "chasing-cone", .callback = game::address_of::func_8006A57C},
        {.name = "cone-child", .callback = game::address_of::func_8006A294},
    };
}

void write_stage_three_set_piece_lists(std::uint8_t* rdram, std::uint32_t, std::uint32_t) {
    using namespace set_piece_stages;
    const std::uint32_t water[] = {game::kWaterPartList1, game::kWaterPartList2, game::kWaterPartList3, game::kWaterPartList4};
    for (std::uint32_t i = 0; i < std::size(water); i++) write_group_list(rdram, water[i], static_cast<std::uint16_t>(i + 1), -100);
    const std::uint32_t zones[] = {game::kStreamZoneList1, game::kStreamZoneList2, game::kStreamZoneList3, game::kStreamZoneList4,
                                   game::kStreamZoneList5, game::kStreamZoneList6, game::kStreamZoneList7};
    for (std::uint32_t i = 0; i < std::size(zones); i++) write_group_list(rdram, zones[i], static_cast<std::uint16_t>(i + 1), -20);
}

void write_set_piece_game_data(std::uint8_t* rdram) {
    using namespace set_piece_stages;
    write_type_records(rdram);
    write_ring_script(rdram);
    write_cone_constants(rdram);
    write_chamber_constants(rdram);
    write_area_constants(rdram);
    write_gallery(rdram);
    const std::size_t grey = thing_index(area_stage(), "grey-object");
    write_grey_palette(rdram, stage_thing_type(grey));
}

const TestStage& area_stage() {
    using namespace set_piece_stages;
    static const TestStage stage = {
        .number = kAreaStage,
        .name = "the eight-part area",
        .things =
            {
                thing("area-controller", game::address_of::func_8006B9AC, -160, -160),
                thing("part-one", game::address_of::func_8006CACC, -100, -160),
                thing("guide", game::address_of::func_800662B0, -40, -160),
                thing("first-placer", game::address_of::func_800668A0, 40, -160),
                thing("second-placer", game::address_of::func_800676B0, 100, -160),
                thing("surface-watcher", game::address_of::func_800677C0, 160, -160),
                thing("conversation", game::address_of::func_8007F250, 160, -60),
                thing("grey-object", game::address_of::func_80077630, 160, 20),
                thing("burst-object", game::address_of::func_80072718, 160, 100),
                thing("flash-object", game::address_of::func_80077C3C, 160, 170),
                thing("gallery-host", game::address_of::func_8007CE34, -160, 170),
            },
        .write_game_data = write_set_piece_game_data,
        .write_block_data = write_area_stage_lists,
        .spawns =
            {
                {.name = "area-part-1", .callback = game::address_of::func_8006ACC0},
                {.name = "area-part-2", .callback = game::address_of::func_8006AE08},
                {.name = "area-part-3", .callback = game::address_of::func_8006AF54},
                {.name = "area-part-4", .callback = game::address_of::func_8006B208},
                {.name = "area-part-5", .callback = game::address_of::func_8006B354},
                {.name = "area-part-6", .callback = game::address_of::func_8006B4A0},
                {.name = "area-part-7", .callback = game::address_of::func_8006B5EC},
                {.name = "area-part-8", .callback = game::address_of::func_8006B738},
                {.name = "talking-object", .callback = game::address_of::func_8006C8C0},
                {.name = "area-zone", .callback = game::address_of::func_8006B9AC, .state_word = 0xA0},
                {.name = "area-zone-entry", .callback = game::address_of::func_8006B9AC, .state_word = 0xA4},
                {.name = "part-one-approach", .callback = game::address_of::func_8006CACC, .state_word = 0xA0},
            },
    };
    return stage;
}

}  // namespace test::cartridge
