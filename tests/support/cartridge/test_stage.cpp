#include "support/cartridge/test_stage.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

#include "core/stage_blocks.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/world_records.hpp"
#include "support/cartridge/creatures.hpp"
#include "support/cartridge/data_area.hpp"
#include "support/cartridge/object_kinds.hpp"
#include "support/cartridge/placement_lists.hpp"
#include "support/cartridge/stage.hpp"

namespace test::cartridge {

namespace {

// A test stage's block: its area array first, the floor's geometry and the empty model behind it
// up to the type list, the type list and the word list at the block's offsets, and the placement
// list behind the word list's end word, up to the block's end.
constexpr std::uint32_t kTestStageAreas = 0x000, kTestStageData = 0x100;
constexpr std::uint32_t kTestStageWordListRoom = 0x10;
constexpr std::int32_t kFloorHalf = 200;  // the floor spans -200 to 200 on x and z

const game::stage_blocks::StageBlock& row_of(const TestStage& stage) { return game::stage_blocks::kStageBlocks[stage.number]; }

std::string stage_label(const TestStage& stage) {
    return "test stage " + std::to_string(stage.number) + " (" + std::string(stage.name) + ")";
}

[[noreturn]] void refuse(const TestStage& stage, const std::string& why) {
    throw std::invalid_argument(stage_label(stage) + ": " + why);
}

PlacementListWriter placements_of(const TestStage& stage) {
    PlacementListWriter placements;
    for (std::size_t i = 0; i < stage.things.size(); i++) {
        const StageThing& thing = stage.things[i];
        PlacementListWriter::Placement p;
        p.kind = thing.kind;
        p.type = stage_thing_type(i);
        p.x = thing.x;
        p.y = thing.y;
        p.z = thing.z;
        p.rotation[1] = thing.heading;
        if (thing.word_field != 0) p.set_word(thing.word_field, thing.word_value);
        placements.add(p);
    }
    return placements;
}

std::uint32_t placement_room(const TestStage& stage) {
    return row_of(stage).size - (row_of(stage).word_list + kTestStageWordListRoom);
}

void write_block(std::uint8_t* rdram, const TestStage& stage) {
    const std::uint32_t block = game::kModeData;
    const game::stage_blocks::StageBlock& row = row_of(stage);
    DataArea area(block + kTestStageData, block + row.type_list);
    try {
        write_small_stage_areas(rdram, test_stage_areas(stage), area);
    } catch (const std::length_error&) {
        refuse(stage, "the floor's geometry does not fit before the block's type list");
    }
    const std::uint32_t empty_model = write_empty_model(rdram, area);
    for (std::size_t i = 0; i < stage.things.size(); i++) {
        const StageThing& thing = stage.things[i];
        const game::StageObjectType type =
            game::StageObjectType::element(rdram, block + row.type_list, static_cast<std::uint32_t>(i));
        type.set_model_parts(thing.model_parts != 0 ? thing.model_parts : empty_model);
        type.set_render_mode(0);
        type.set_callback(thing.callback);
        type.set_flags(thing.flags);
    }
    // The entry after them, all zero, ends the type list; the word list holds only its end word.
    recomp::store_u32(rdram, block + row.word_list, 0);
    placements_of(stage).write(rdram, test_stage_placement_list(stage));
}

}  // namespace

const TestStage* find_test_stage(std::uint32_t number) {
    for (const TestStage* stage : test_stages()) {
        if (stage->number == number) return stage;
    }
    return nullptr;
}

std::uint32_t stage_thing_type(std::size_t index) {
    return game::GameObjectTypeInfo::kFirstStageType + static_cast<std::uint32_t>(index);
}

RomBlock test_stage_block(const TestStage& stage) {
    return {stage.name, row_of(stage).rom, row_of(stage).size, game::kModeData};
}
std::uint32_t test_stage_placement_list(const TestStage& stage) {
    return game::kModeData + row_of(stage).word_list + kTestStageWordListRoom;
}
std::uint32_t test_stage_areas(const TestStage&) { return game::kModeData + kTestStageAreas; }

void check_test_stage(const TestStage& stage) {
    if (stage.number >= game::stage_blocks::kStagesWithBlocks) refuse(stage, "the stage loader has no block for this number");
    if (is_small_stage(stage.number)) refuse(stage, "13 and 16 are the small stage's numbers");
    std::array<std::uint32_t, std::size(kKindRanges)> per_kind{};
    for (std::size_t i = 0; i < stage.things.size(); i++) {
        const StageThing& thing = stage.things[i];
        const std::string which = "thing " + std::to_string(i) + " (" + std::string(thing.name) + ")";
        if (thing.name.empty() || thing.name.find_first_of(" \t\n") != std::string_view::npos) {
            refuse(stage, which + ": a name must be one word");
        }
        for (std::size_t j = 0; j < i; j++) {
            if (stage.things[j].name == thing.name) refuse(stage, which + ": two things have this name");
        }
        if (thing.kind == 0 || thing.kind >= std::size(kKindRanges)) {
            refuse(stage, which + ": placement kind " + std::to_string(thing.kind) +
                              " is not one a placed thing can take (1 to 9; 0 holds the player characters)");
        }
        per_kind[thing.kind]++;
        if (std::abs(thing.x) > kFloorHalf || std::abs(thing.z) > kFloorHalf) {
            refuse(stage, which + ": its place lies off the floor (-200 to 200 on x and z)");
        }
        if (thing.callback == 0) refuse(stage, which + ": it has no behaviour");
    }
    for (std::size_t kind = 0; kind < per_kind.size(); kind++) {
        const std::uint32_t slots = kKindRanges[kind].end - kKindRanges[kind].first;
        if (per_kind[kind] > slots) {
            refuse(stage, std::to_string(per_kind[kind]) + " things of kind " + std::to_string(kind) +
                              " do not fit its " + std::to_string(slots) + " slots (" +
                              std::to_string(kKindRanges[kind].first) + " to " +
                              std::to_string(kKindRanges[kind].end - 1) + ")");
        }
    }
    if (stage_thing_type(stage.things.size()) > game::kGameObjectTypesCount) {
        refuse(stage, "more things than the game has stage object types");
    }
    const game::stage_blocks::StageBlock& row = row_of(stage);
    const std::uint32_t type_entries = (row.word_list - row.type_list) / game::StageObjectType::kSize;
    if (stage.things.size() + 1 > type_entries) {
        refuse(stage, "its type list (with its end entry) runs into the block's word list");
    }
    const std::size_t placement_bytes = 4 * placements_of(stage).words().size();
    if (placement_bytes > placement_room(stage)) refuse(stage, "its placement list runs past the block's end");
}

void write_test_stage_blocks(CartridgeImage& cartridge) {
    for (const TestStage* stage : test_stages()) {
        check_test_stage(*stage);
        if (find_test_stage(stage->number) != stage) refuse(*stage, "two registered stages have this number");
    }
    for (const TestStage* stage : test_stages()) {
        cartridge.place(test_stage_block(*stage), [stage](std::uint8_t* rdram) { write_block(rdram, *stage); });
    }
}

void write_test_stage_type_records(std::uint8_t* rdram) {
    // One record per type number serves every stage: the creatures of stage 13 hold theirs at
    // scale 1, and two test stages may share a type number only at the same scale.
    std::map<std::uint32_t, float> scales;
    for (const PlacedCreature& creature : placed_creatures()) scales[creature.type] = 1.0f;
    for (const TestStage* stage : test_stages()) {
        for (std::size_t i = 0; i < stage->things.size(); i++) {
            const std::uint32_t type = stage_thing_type(i);
            const float scale = stage->things[i].scale;
            const auto [it, added] = scales.emplace(type, scale);
            if (!added && it->second != scale) {
                refuse(*stage, "type " + std::to_string(type) + " of " + std::string(stage->things[i].name) +
                                   " has another scale on another stage (a type record serves every stage)");
            }
            const game::GameObjectTypeInfo info = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, type);
            info.set_type_word(type);
            info.set_scale(scale);
            info.set_shadow_factor(1.0f);
        }
    }
}

void write_test_stage_game_data(std::uint8_t* rdram) {
    for (const TestStage* stage : test_stages()) {
        if (stage->write_game_data != nullptr) stage->write_game_data(rdram);
    }
}

}  // namespace test::cartridge
