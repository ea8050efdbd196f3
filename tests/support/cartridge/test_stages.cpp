// The registry of the cartridge's test stages: one line per stage, each described in a file of
// its own (test_stage.hpp), in the order of their numbers. A number may appear once; 13 and 16
// are the small stage's. The eight-part area (set_piece_stages.hpp) has no number left: its run
// plays it in place of the second scene's stage 15.
#include <vector>

#include "support/cartridge/actor_family_stage.hpp"
#include "support/cartridge/boss_stages.hpp"
#include "support/cartridge/creature_family_stages.hpp"
#include "support/cartridge/creature_pair_stage.hpp"
#include "support/cartridge/event_stages.hpp"
#include "support/cartridge/final_boss_stage.hpp"
#include "support/cartridge/flying_arena_brood_boss_stages.hpp"
#include "support/cartridge/object_family_stages.hpp"
#include "support/cartridge/race_stage.hpp"
#include "support/cartridge/scenes.hpp"
#include "support/cartridge/set_piece_stages.hpp"
#include "support/cartridge/test_stage.hpp"

namespace test::cartridge {

namespace {

std::span<const TestStage* const> registered_stages() {
    static const TestStage* const stages[] = {
        &fan_and_charge_boss_stage(), // 0
        &charging_boss_stage(),       // 1
        &flying_boss_stage(),         // 2
        &creature_pair_stage(),       // 3
        &object_stage(),              // 4
        &effect_stage(),              // 5
        &cartridge::race_stage(),                // 6
        &final_boss_stage(),          // 7
        &actor_family_stage(),        // 8
        &event_stage(),               // 9
        &form_stage(),                // 10
        &hunting_creatures_stage(),   // 11
        &roaming_creatures_stage(),   // 12
        &leaping_jaw_boss_stage(),    // 14
        &second_scene_stage(),        // 15
    };
    return stages;
}

// The registry with a stage in place of the registered one of its number, while one is set.
const TestStage* g_in_place = nullptr;
std::vector<const TestStage*> g_with_in_place;

}  // namespace

std::span<const TestStage* const> test_stages() {
    if (g_in_place == nullptr) return registered_stages();
    return g_with_in_place;
}

const TestStage* play_stage_in_place(const TestStage* stage) {
    const TestStage* before = g_in_place;
    g_with_in_place.clear();
    for (const TestStage* registered : registered_stages()) {
        g_with_in_place.push_back(stage != nullptr && registered->number == stage->number ? stage : registered);
    }
    g_in_place = stage;
    return before;
}

}  // namespace test::cartridge
