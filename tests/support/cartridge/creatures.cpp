#include "support/cartridge/creatures.hpp"

#include <iterator>

#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "shared/game_objects.hpp"
#include "support/cartridge/placement_lists.hpp"
#include "support/cartridge/writers.hpp"

namespace test::cartridge {

namespace {
namespace creatures {

// The creatures stand in rows on the floor (which spans -200 to 200 on x and z): at x = -170 and
// x = -110 on its left half, and at x = 170 in the right corners beside the slope; all at least
// 110 from the character's walk along x = 0, beyond the 100 at which the thrower, the sitter and
// the flyer notice it (the hopper at 50, the talkers at 30).
constexpr std::uint32_t kFirstCreatureType = game::GameObjectTypeInfo::kFirstStageType + 2;
constexpr PlacedCreature kCreatures[] = {
    {"phase-timer", kFirstCreatureType + 0, game::address_of::func_8004681C, -170, 170},
    {"idle-figure", kFirstCreatureType + 1, game::address_of::func_80048BE0, -170, 90},
    {"pouncing-hopper", kFirstCreatureType + 2, game::address_of::func_80048970, -170, 10,
     game::PouncingHopperWords::kVariant, 0},  // the small hopper
    {"projectile-thrower", kFirstCreatureType + 3, game::address_of::func_80048CD4, -170, -70},
    {"erupting-mound", kFirstCreatureType + 4, game::address_of::func_80046238, -170, -150},
    {"pouncing-sitter", kFirstCreatureType + 5, game::address_of::func_80042418, -110, 150},
    {"swooping-flyer", kFirstCreatureType + 6, game::address_of::func_80047084, -110, -40},
    // The talking characters, each on a message that is a plain talk (no scene, gate or follower).
    {"first-talker", kFirstCreatureType + 7, game::address_of::func_800478C0, -110, -140,
     game::FirstTalkerWords::kDialogue, 1},
    {"second-talker", kFirstCreatureType + 8, game::address_of::func_80047DB8, 170, 170, game::TalkerWords::kDialogue, 3},
    {"third-talker", kFirstCreatureType + 9, game::address_of::func_800483BC, 170, -150, game::TalkerWords::kDialogue, 5},
};
// The placements' kind (the stage objects' slots 4 to 19).
constexpr std::uint32_t kCreatureKind = 1;
constexpr std::uint32_t kCreatureFlags = game::objects::kNoModel | game::objects::kNoShadow;

// The sparks the mound throws out while it erupts (its spark type, with the small spark's
// behaviour the mound installs), without a model.
constexpr std::uint32_t kMoundSparkType = 387;

// The mound's four squash steps (width and height, times its size at rest; the last step's height
// is the code's own), the wobble of its eruption and how much the wobble fades a frame (to nothing
// over the 120 frames), and the red of the small sparks as they cool (times 32 frames, below 255).
constexpr double kMoundSquash[] = {1.1, 0.9, 1.2, 0.8, 1.3, 0.7, 1.4};
constexpr float kMoundWobble = 0.3f;
constexpr double kMoundWobbleFade = 0.0025;
constexpr double kSmallSparkRed = 7.0;
// Degrees to radians as a pair (degrees x pi / 180), for the flyer's wings and the talkers' push-out.
constexpr std::uint32_t kRadianPairs[] = {game::kFlyerWingRadians, game::kPushRadians};

}  // namespace creatures
}  // namespace

std::span<const PlacedCreature> placed_creatures() {
    using namespace creatures;
    return kCreatures;
}

void write_creature_stage_types(std::uint8_t* rdram, std::uint32_t type_list, std::uint32_t first,
                                std::uint32_t model_parts) {
    using namespace creatures;
    for (std::uint32_t i = 0; i < std::size(kCreatures); i++) {
        const game::StageObjectType type = game::StageObjectType::element(rdram, type_list, first + i);
        type.set_model_parts(model_parts);
        type.set_render_mode(0);
        type.set_callback(kCreatures[i].callback);
        type.set_flags(kCreatureFlags);
    }
}

void write_creature_type_records(std::uint8_t* rdram) {
    using namespace creatures;
    const auto record = [&](std::uint32_t type, std::uint32_t callback) {
        const game::GameObjectTypeInfo info = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, type);
        info.set_type_word(type);
        info.set_callback(callback);
        info.set_flags(kCreatureFlags);
        info.set_scale(1.0f);
        info.set_shadow_factor(1.0f);
    };
    for (const PlacedCreature& c : kCreatures) record(c.type, c.callback);
    record(kMoundSparkType, game::address_of::func_8002B8A8);
}

void add_creature_placements(PlacementListWriter& placements) {
    using namespace creatures;
    for (const PlacedCreature& c : kCreatures) {
        PlacementListWriter::Placement p;
        p.kind = kCreatureKind;
        p.type = c.type;
        p.x = c.x;
        p.z = c.z;
        p.rotation[1] = c.x < 0 ? 90 : 270;  // facing along x, toward the character's walk
        if (c.word_field != 0) p.set_word(c.word_field, c.word_value);
        placements.add(p);
    }
}

void write_creature_constants(std::uint8_t* rdram) {
    using namespace creatures;
    for (std::uint32_t i = 0; i < std::size(kMoundSquash); i++) {
        recomp::store_f64(rdram, game::kMoundSquashFactors + 8 * i, kMoundSquash[i]);
    }
    static_assert(std::size(kMoundSquash) == game::kMoundSquashFactors.count());
    recomp::store_f32(rdram, game::kMoundWobbleStart, kMoundWobble);
    recomp::store_f64(rdram, game::kMoundWobbleFade, kMoundWobbleFade);
    recomp::store_f64(rdram, game::kSmallSparkRed, kSmallSparkRed);
    for (std::uint32_t pair : kRadianPairs) store_radians_pair(rdram, pair);
}

}  // namespace test::cartridge
