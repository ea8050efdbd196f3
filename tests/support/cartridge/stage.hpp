#pragma once

#include <cstdint>

#include "support/cartridge/cartridge_image.hpp"

// The cartridge's one small stage, the one a new game enters: a floor, a wall and a slope, each an
// area of the stage with its display list, its collision geometry (the same vertices) and, for the
// slope, a script that moves it; a placed object; the stage's entries in the game's stage tables.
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

// The areas as the stage block holds them, in order.
enum SmallStageArea : std::uint32_t { kFloor, kWall, kSlope, kSmallStageAreas };

// The stage data block: areas, display lists, collision, the slope's script, the object type list
// and the word list.
void write_small_stage_block(std::uint8_t* rdram);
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

// Where the small stage's placement list and its areas' array lie (in its block).
std::uint32_t small_stage_placement_list();
std::uint32_t small_stage_areas();

}  // namespace test::cartridge
