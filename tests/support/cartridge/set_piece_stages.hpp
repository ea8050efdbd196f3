#pragma once

#include <cstdint>
#include <vector>

#include "support/cartridge/test_stage.hpp"

// The set pieces and stage controllers on the cartridge's test stages: the chambers, the arena,
// the water level, the zone streaming, the turning mechanism and the ring spawner (whose script
// spawns the cone-path objects) after the creature pair on stage 3; the eight-part area with its
// part-one controller, the stage placement objects, the conversation character, the grey object,
// the burst and flash objects and the item gallery's host on stage 15. (The race host plays on
// stage 6, race_stage.hpp.) Each stage also watches what its controllers spawn (triggers, zone
// spawners, part objects, dropped children).
namespace test::cartridge {

// Stage 3's set pieces, placed after its two creatures, and what the stage watches of their spawns.
std::vector<StageThing> stage_three_set_pieces();
std::vector<StageSpawn> stage_three_set_piece_spawns();
// The game data the set pieces of both stages read (type records of what they spawn, constants,
// the ring spawner's script, the zones, the tables of the grey and flash objects, the gallery's
// cells and pages).
void write_set_piece_game_data(std::uint8_t* rdram);
// What stage 3's set pieces read inside its block: the water level's and the zone streaming's
// placement lists.
void write_stage_three_set_piece_lists(std::uint8_t* rdram, std::uint32_t free_begin, std::uint32_t free_end);

inline constexpr std::uint32_t kAreaStage = 15;
const TestStage& area_stage();

// The burst object's command word and its burst command (a poke of the stage's run writes it).
inline constexpr std::uint32_t kBurstCommandField = 0xA0, kBurstCommand = 9;

}  // namespace test::cartridge
