#pragma once

#include <cstdint>

#include "support/cartridge/cartridge_image.hpp"

// The cartridge's one small stage, the one a new game enters: a floor, a wall and a slope, each an
// area of the stage with its display list, its collision geometry (the same vertices) and, for the
// slope, a script that moves it; a placed object (and in play the creatures, creatures.hpp); the
// stage's entries in the game's stage tables.
// Its parts go into several blocks, so each block's writer calls the part it holds.
namespace test::cartridge {

class DataArea;

// The stage's number and its data block (the stage loader's ROM range for that number, loaded to
// the mode data address), with the offsets of the two lists the object-type set-up takes.
inline constexpr std::uint32_t kSmallStage = 16;
inline constexpr RomBlock kSmallStageBlock{"the small stage", 0x2E9250, 0x6370, 0x801D5B20};
inline constexpr std::uint32_t kSmallStageWordList = 0x2488, kSmallStageTypeList = 0x2340;
// The stage's own object type (the first of the stage types) and the kind its placement uses.
inline constexpr std::uint32_t kSmallStageType = 150, kSmallStageObjectKind = 1;
// The first scene's controller, placed on the small stage as stage 16 (the scene of a new game's
// mode 151): the second stage type, a scene actor.
inline constexpr std::uint32_t kSceneControllerType = 151, kSceneControllerKind = 8;

// The same stage as stage 13, the one play (mode 500) enters after the first scene and for a
// continued game: its own block at stage 13's ROM range and list offsets, without the scene's
// controller.
inline constexpr std::uint32_t kPlayStage = 13;
inline constexpr RomBlock kPlayStageBlock{"the small stage as stage 13", 0x21D070, 0xFEA0, 0x801D5B20};
inline constexpr std::uint32_t kPlayStageWordList = 0x5284, kPlayStageTypeList = 0x4AF0;
// The stages that are the small stage.
constexpr bool is_small_stage(std::uint32_t s) { return s == kSmallStage || s == kPlayStage; }
// The stages on the small stage's floor: the small stage and the registered test stages
// (test_stage.hpp); where a stage's area array and placement list lie once loaded.
bool is_cartridge_stage(std::uint32_t stage);
std::uint32_t cartridge_stage_areas(std::uint32_t stage);
std::uint32_t cartridge_stage_placement_list(std::uint32_t stage);

// The areas as the stage block holds them, in order.
enum SmallStageArea : std::uint32_t { kFloor, kWall, kSlope, kSmallStageAreas };

// The stage data blocks (as stage 16 and as stage 13): areas, display lists, collision, the
// slope's script, the object type list and the word list.
void write_small_stage_block(std::uint8_t* rdram);
void write_play_stage_block(std::uint8_t* rdram);
// The main data block's stage tables for every stage number: the area arrays (the small stage's in
// its block, an empty one for the others), base display lists, stage records, camera records'
// numbers, placement tables and light colour sets.
void write_stage_tables(std::uint8_t* rdram, DataArea& area);
// The code sections' per-stage tables: music, background sets, sound-channel parameters and
// placement lists (the placement lists themselves in the area given, of the main data block).
void write_stage_sound_and_placements(std::uint8_t* rdram);
// The camera tables of game data 1: the ranges by distance level (the stage records name the
// first), the height and heading offsets by level, and the camera's two sounds.
void write_stage_cameras(std::uint8_t* rdram);

// The main data block's first bytes hold the empty lists the stage tables lead to; the rest of its
// free area begins here.
inline constexpr std::uint32_t kMainDataFreeArea = 0x80170100;

// Where the small stage's placement list as a stage (13 or 16) and its areas' array lie (in its
// block).
std::uint32_t small_stage_placement_list(std::uint32_t stage);
std::uint32_t small_stage_areas();

// The small stage's floor, wall and slope: their area array at `areas` (its end entry too) and
// their display lists, collision and the slope's script in the data area given (of the same
// block). Every stage on the floor holds them.
void write_small_stage_areas(std::uint8_t* rdram, std::uint32_t areas, DataArea& area);
// The part description of a model without parts, for the object types without one.
std::uint32_t write_empty_model(std::uint8_t* rdram, DataArea& area);

}  // namespace test::cartridge
