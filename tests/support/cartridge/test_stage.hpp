#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/game_objects.hpp"
#include "support/cartridge/cartridge_image.hpp"

// A stage of the cartridge that places the things one test plays with (objects, actors,
// creatures, bosses, a stage's controller) on the small stage's floor, wall and slope, under a
// stage number of its own: its description, and what the cartridge makes of it. Each description
// lives in a file of its own and has one line in the registry (test_stages.cpp); the cartridge
// writes every registered stage's block, its placements and its entries in the game's stage
// tables, so that a stage change in play loads it as it loads stage 13.
namespace test::cartridge {

class DataArea;

// A behaviour word a thing starts with: a field of its words view and its value (a float field's
// bits for a float).
struct StageWord {
    std::uint32_t field, value;
};

// One placed thing. Its stage object type is the stage's own type of its place in the list (the
// first thing's is the first stage type, 150, and so on); its type record takes the type's
// number, its scale and a shadow factor of 1.
struct StageThing {
    std::string_view name;     // a short name without spaces, as the run's watch reports it
    std::uint32_t callback;    // its type's behaviour (game::address_of::func_...)
    std::uint32_t kind = 1;    // its placement kind (kind 1: the stage objects' slots 4 to 19)
    std::int32_t x = 0, z = 0; // its place on the floor (-200 to 200 on both)
    std::int32_t heading = 0;  // degrees about the vertical
    // The behaviour word it starts with (a field of its words view; 0 for none) and its value.
    std::uint32_t word_field = 0, word_value = 0;
    // Its type's flags: without a model and without a shadow unless the stage gives it one.
    std::uint32_t flags = game::objects::kNoModel | game::objects::kNoShadow;
    // Its type's part descriptions (the model it gets), 0 for the stage's empty one.
    std::uint32_t model_parts = 0;
    float scale = 1.0f;
    // The further behaviour words it starts with, after word_field's.
    std::vector<StageWord> words = {};
    // Its height over the floor (a thing that flies from where it is placed).
    std::int32_t y = 0;
    // A model of that many parts for a thing that needs draw entries (its flags then leave out
    // kNoModel): the parts stand side by side as roots, without a shape of their own, and draw the
    // shadow's square; written in the stage's block, and the type record takes its part count and
    // the shadow's model. 0 for none.
    std::uint16_t shadow_parts = 0;
    // When not 0 (and model_parts is 0): a model of this many parts without geometry, the stage's
    // block holds it (test_stage_thing_model); part 0 has the first child 1, the others are its
    // children in a row. With `sphere` not 0 part 0 is a contact sphere of that radius. Its type
    // record takes the part count (one count per type number across stages, as the scale).
    std::uint32_t parts = 0;
    float sphere = 0.0f;
    // A type of the game's own in place of the stage's (0: the stage's type), for a behaviour that
    // looks for its partners or its effect by type number; the stage's write_game_data writes that
    // type's record (its behaviour, flags and scale).
    std::uint32_t type = 0;
    // The word of its object the run's watch reports as its state (+0x04 for most behaviours).
    std::uint32_t state_word = game::GameObject::kState;
    // Its placement word (+0x68) when the placement sets one (a box's content).
    std::optional<std::int16_t> placement_word = std::nullopt;
};

// What a stage's things spawn (a shot, a spark, a puff) that its run watches: the watch reports
// the first object in use of its type, or (type 0) the first running its behaviour, as it reports
// a placed thing.
struct StageSpawn {
    std::string_view name;  // a short name without spaces, not one of a placed thing's
    std::uint32_t type = 0;
    std::uint32_t callback = 0;
    std::uint32_t state_word = game::GameObject::kState;  // the word of its object the watch reports
};

// A word of the game's memory the run's watch reports beside the things' states, by name (a
// conversation's state, a talk's progress): its address and its width (1, 2 or 4 bytes, read
// unsigned; 4-byte words as signed).
struct WatchedWord {
    std::string_view name;
    std::uint32_t address;
    std::uint32_t bytes = 2;
};

struct TestStage {
    std::uint32_t number;  // one of the stages with a block (0 to 16), not the small stage's 13 or 16
    std::string_view name;
    std::vector<StageThing> things;
    // When set: writes the game data its things read that the cartridge does not hold otherwise
    // (type records of the types they spawn, constants, tables). It runs while the main data
    // block, game data 1 and the code sections are written, after the cartridge's own writers;
    // each block keeps what the function wrote inside it.
    void (*write_game_data)(std::uint8_t* rdram) = nullptr;
    // The area entries the block keeps room for (0: as many as fit before 0x100). The stage's own
    // areas come first and an all-zero entry ends them; the entries behind it stay zero, for the
    // objects that name a stage piece by its number.
    std::uint32_t area_room = 0;
    // When set: writes data of its own into the stage's block, in the free space behind the
    // placement list (from free_begin to the block's end, free_end), for what the stage loads with
    // its block (pictures, pages, records its game data points at).
    void (*write_block_data)(std::uint8_t* rdram, std::uint32_t free_begin, std::uint32_t free_end) = nullptr;
    // When set: writes the conversations its things open (message groups' entries and their pages,
    // in the main data block's free area), after the cartridge's own.
    void (*write_messages)(std::uint8_t* rdram, DataArea& area) = nullptr;
    // When set: writes the animation banks its things play (in game data 2's free area), after the
    // cartridge's own.
    void (*write_animations)(std::uint8_t* rdram, DataArea& area) = nullptr;
    // The words the run's watch reports on this stage.
    std::vector<WatchedWord> watched_words = {};
    // What its things spawn that its run watches.
    std::vector<StageSpawn> spawns = {};
};

// The registry: every stage the cartridge holds beside the small stage (test_stages.cpp).
std::span<const TestStage* const> test_stages();
// For this process, from now on: the registry holds `stage` in place of the registered stage of
// its number (a stage played by one run only, where no number is left for it), or, with nullptr,
// the registered stages again. Returns the stage in place before. Not while another thread reads
// the registry.
const TestStage* play_stage_in_place(const TestStage* stage);
// The registered stage of that number, or null.
const TestStage* find_test_stage(std::uint32_t number);
// The record of a type that a stage's things spawn, by its number: its behaviour (0: the one its
// spawner installs), its flags (no model and no shadow unless given), scale 1 and a shadow factor
// of 1. The records serve every stage: two stages that write one type must agree on it.
void write_spawned_type(std::uint8_t* rdram, std::uint32_t type, std::uint32_t callback = 0,
                        std::uint32_t flags = game::objects::kNoModel | game::objects::kNoShadow);

// A model of `parts` parts without geometry at `at` (PartDescription records), as a thing's
// `parts` and `sphere` make it: part 0 has the first child 1, the others are its children in a
// row, and with `sphere` not 0 part 0 is a contact sphere of that radius.
void write_model_without_geometry(std::uint8_t* rdram, std::uint32_t at, std::uint32_t parts, float sphere = 0.0f);

// A type record the same as another's, under its own type number (a form that wears the
// character's model).
void copy_type_record(std::uint8_t* rdram, std::uint32_t from, std::uint32_t to);

// The stage object type of a registered stage's thing, by its place in the list.
std::uint32_t stage_thing_type(std::size_t index);
// The type a stage's thing has in play: its own type when it names one, else its stage type.
std::uint32_t test_stage_thing_type(const TestStage& stage, std::size_t index);

// A stage's data block: the stage loader's ROM range for its number, loaded to the mode data
// address.
RomBlock test_stage_block(const TestStage& stage);
// Where its placement list and its area array lie once loaded.
std::uint32_t test_stage_placement_list(const TestStage& stage);
std::uint32_t test_stage_areas(const TestStage& stage);
// Where the model of a thing with parts (StageThing::parts) lies once the block is loaded.
std::uint32_t test_stage_thing_model(const TestStage& stage, std::size_t index);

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
void write_test_stage_messages(std::uint8_t* rdram, DataArea& area);
void write_test_stage_animations(std::uint8_t* rdram, DataArea& area);

}  // namespace test::cartridge
