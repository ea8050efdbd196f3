#pragma once

#include <cstdint>
#include <span>

// The creatures the small stage places in play (as stage 13), one of each: their stage object
// types (after the stage's own two), their places on the floor's sides, away from the
// character's walk to the wall and out of their notice distances, the behaviour words each starts
// with, and the game data their behaviours read. None has a model or a shadow yet: each runs its
// behaviour, and none is drawn.
namespace test::cartridge {

class PlacementListWriter;

struct PlacedCreature {
    const char* name;         // a short name, as the run's watch reports it
    std::uint32_t type;       // its stage object type
    std::uint32_t callback;   // its behaviour
    std::int32_t x, z;        // its place on the floor
    // The behaviour word it starts with (a field of its words view; 0 for none) and its value.
    std::uint32_t word_field = 0, word_value = 0;
};

// The creatures in the order of their types (the first after the scene's controller).
std::span<const PlacedCreature> placed_creatures();

// The creatures' entries of a stage object type list, from entry `first` on (the entry after
// them, all zero, ends the list); model_parts is the (empty) part description every entry names.
void write_creature_stage_types(std::uint8_t* rdram, std::uint32_t type_list, std::uint32_t first,
                                std::uint32_t model_parts);
// The main data's type records the stage's type list does not set (scale, shadow factor) for the
// creatures' types, and the types the creatures spawn (the mound's sparks).
void write_creature_type_records(std::uint8_t* rdram);
// The creatures' placements, with the behaviour words each starts with.
void add_creature_placements(PlacementListWriter& placements);
// The code sections' constants the creatures read (the mound's squash and wobble, its sparks'
// colour, the flyer's and the push-out's degrees to radians).
void write_creature_constants(std::uint8_t* rdram);

}  // namespace test::cartridge
