#pragma once

#include <cstdint>
#include <cstdio>

// The game side of the draw distance and the enlarged model pool (game threads, except
// is_model_pool_address). The two factors are the front-end's settings (HookPolicy::
// object_distance_factor and character_lod_factor). The pool base and the three relocation
// values are single atomic words: they change only at a stage's set-up and at the reset barrier.
namespace zentorik::draw_distance {

inline constexpr std::uint32_t kPoolElements = 2048;
inline constexpr std::uint32_t kElementBytes = 856;
inline constexpr std::uint32_t kPoolBytes = 0x1B0000;
inline constexpr std::uint32_t kFirstTableOffset = 0x1AC000, kSecondTableOffset = 0x1AE000;

// Value filters. An object's draw-distance limit: times the object factor, unless the object's
// flags have kKeepDistance or the factor is 1. The character model-detail threshold: times the
// character detail factor.
inline constexpr std::uint32_t kKeepDistance = 0x1000;
float scale_object_distance(float distance, std::uint32_t object_flags);
float scale_character_lod(float threshold);

// At the entry of the object display table set-up: allocates the 2048-element pool once per game
// (zero-filled, from the recomp heap) and points the relocations at it. Ends the process when the
// heap cannot serve it.
void allocate_model_pool(std::uint8_t* rdram);

// Gfx Thread, while a display list runs: the address lies on one of the eleven matrices of an
// element of the enlarged pool.
bool is_model_pool_address(std::uint32_t address);

// What the game code that addresses the pool adds to its constants (game::kModelPoolElementsBase
// for the element array, game::kModelPoolTablesBase for the two tables). Without a pool they give
// the game's own areas.
std::int32_t element_array_relocation();
std::int32_t first_table_relocation();
std::int32_t second_table_relocation();
std::uint32_t model_pool_base();  // 0 while no pool is allocated

// The three base addresses every game function takes the pool from: the element records, the
// element address table and the scratch table (the relocations added to the game's constants).
std::uint32_t element_array_address();
std::uint32_t first_table_address();
std::uint32_t second_table_address();

// The reset barrier: forgets the pool (the heap goes with RDRAM) and restores the relocations.
void reset();

// Diagnostics of pool exhaustion, written to "zentorik-draw-distance.log" in the working folder
// when ZENTORIK_DRAW_DISTANCE_DIAGNOSTICS is "1" at the first use (decided once, any thread).
// After the pool allocation of an object's set-up, with the allocation's result:
void log_allocation_failure(std::uint8_t* rdram, std::uint32_t object, std::int32_t result);
// At the entry of the per-frame object display build: the pool and every object in use, at most
// once a second while the stage and the factor stay the same.
void log_pool_snapshot(std::uint8_t* rdram);
std::FILE* diagnostics_file();
void log_object(std::FILE* file, std::uint8_t* rdram, std::uint32_t object);

}  // namespace zentorik::draw_distance
