#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "objects/game_objects.hpp"
#include "support/cartridge/cartridge_image.hpp"

// A stage of the cartridge that places the things one test plays with (objects, actors,
// creatures, bosses, a stage's controller) on the small stage's floor, wall and slope, under a
// stage number of its own: its description, and what the cartridge makes of it. Each description
// lives in a file of its own and has one line in the registry (test_stages.cpp); the cartridge
// writes every registered stage's block, its placements and its entries in the game's stage
// tables, so that a stage change in play loads it as it loads stage 13.
namespace test::cartridge {

// One placed thing. Its stage object type is the stage's own type of its place in the list (the
// first thing's is the first stage type, 150, and so on); its type record takes the type's
// number, its scale and a shadow factor of 1.
struct StageThing {
    std::string_view name;     // a short name without spaces, as the run's watch reports it
    std::uint32_t callback;    // its type's behaviour (game::address_of::func_...)
    std::uint32_t kind = 1;    // its placement kind (kind 1: the stage objects' slots 4 to 19)
    std::int32_t x = 0, z = 0; // its place on the floor (-200 to 200 on both)
    std::int32_t y = 0;        // its height (0 on the floor; a thing that drops in starts above it)
    std::int32_t heading = 0;  // degrees about the vertical
    // The behaviour word it starts with (a field of its words view; 0 for none) and its value.
    std::uint32_t word_field = 0, word_value = 0;
    // Its type's flags: without a model and without a shadow unless the stage gives it one.
    std::uint32_t flags = game::objects::kNoModel | game::objects::kNoShadow;
    // Its type's part descriptions (the model it gets), 0 for the stage's empty one.
    std::uint32_t model_parts = 0;
    float scale = 1.0f;
};

struct TestStage {
    std::uint32_t number;  // one of the stages with a block (0 to 16), not the small stage's 13 or 16
    std::string_view name;
    std::vector<StageThing> things;
    // When set: writes the game data its things read that the cartridge does not hold otherwise
    // (type records of the types they spawn, constants). It runs while the main data block and
    // while the code sections are written, after the cartridge's own writers; each block keeps
    // what the function wrote inside it.
    void (*write_game_data)(std::uint8_t* rdram) = nullptr;
};

// The registry: every stage the cartridge holds beside the small stage (test_stages.cpp).
std::span<const TestStage* const> test_stages();
// The registered stage of that number, or null.
const TestStage* find_test_stage(std::uint32_t number);
// The stage object type of a registered stage's thing, by its place in the list.
std::uint32_t stage_thing_type(std::size_t index);

// A stage's data block: the stage loader's ROM range for its number, loaded to the mode data
// address.
RomBlock test_stage_block(const TestStage& stage);
// Where its placement list and its area array lie once loaded.
std::uint32_t test_stage_placement_list(const TestStage& stage);
std::uint32_t test_stage_areas(const TestStage& stage);

// Refuses (std::invalid_argument, with a plain message) a description the cartridge cannot hold:
// a number without a block or the small stage's, a thing off the floor, with a name the watch
// cannot report, of a kind whose slots it overfills, or lists that do not fit the block.
void check_test_stage(const TestStage& stage);

// The cartridge's parts of the registered stages: their blocks (after every description is
// checked, and none registered twice), and their type records and game data in main data and the
// code sections.
void write_test_stage_blocks(CartridgeImage& cartridge);
void write_test_stage_type_records(std::uint8_t* rdram);
void write_test_stage_game_data(std::uint8_t* rdram);

}  // namespace test::cartridge
