// The registry of the cartridge's test stages: one line per stage, each described in a file of
// its own (test_stage.hpp), in the order of their numbers. A number may appear once; 13 and 16
// are the small stage's.
#include "support/cartridge/boss_stages.hpp"
#include "support/cartridge/creature_pair_stage.hpp"
#include "support/cartridge/test_stage.hpp"

namespace test::cartridge {

std::span<const TestStage* const> test_stages() {
    static const TestStage* const stages[] = {
        &fan_and_charge_boss_stage(),  // 0
        &charging_boss_stage(),        // 1
        &creature_pair_stage(),        // 3
        &leaping_jaw_boss_stage(),     // 14
    };
    return stages;
}

}  // namespace test::cartridge
