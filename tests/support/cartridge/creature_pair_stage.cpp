#include "support/cartridge/creature_pair_stage.hpp"

#include <stdexcept>
#include <string>
#include <string_view>

#include "support/cartridge/creatures.hpp"
#include "support/cartridge/set_piece_stages.hpp"

namespace test::cartridge {

namespace {

// A creature of stage 13 as a thing of this stage, at its own place on the floor.
StageThing creature(std::string_view name, std::int32_t x, std::int32_t z) {
    for (const PlacedCreature& c : placed_creatures()) {
        if (c.name == name) {
            return {.name = c.name, .callback = c.callback, .x = x, .z = z, .heading = x < 0 ? 90 : 270,
                    .word_field = c.word_field, .word_value = c.word_value};
        }
    }
    throw std::invalid_argument("stage 13 places no creature named " + std::string(name));
}

}  // namespace

const TestStage& creature_pair_stage() {
    // Both on the floor's left half, away from the character's start (0, 0, 120) and its walk
    // along x = 0.
    // After them, the set pieces of stage 3 (set_piece_stages.hpp) with their game data (the
    // eight-part area's stage, played in place of another, writes it too).
    static const TestStage stage = [] {
        TestStage s = {
            .number = kCreaturePairStage,
            .name = "the creature pair",
            .things = {creature("phase-timer", -150, 120), creature("idle-figure", -150, -60)},
        };
        for (const StageThing& set_piece : stage_three_set_pieces()) s.things.push_back(set_piece);
        s.spawns = stage_three_set_piece_spawns();
        s.write_block_data = write_stage_three_set_piece_lists;
        s.write_game_data = write_set_piece_game_data;
        return s;
    }();
    return stage;
}

}  // namespace test::cartridge
