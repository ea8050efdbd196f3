/*
 * Turns each registered stage description into cartridge bytes: a data block laid out at the
 * offsets of the stage loader's table, plus type records in the game's shared type table. Every
 * description is checked before the first block is placed, and the checks and the writers use the
 * same layout helpers, so both work with the same offsets. A thing's place in its stage's list
 * ties the parts together: it selects the type list entry, the default type number, the model slot
 * and the type its placement names. Blocks are separate for each stage, but type records are
 * shared by all of them, so stages that use one type number must agree on its scale and model.
 * Optional hooks in a description add the stage's own data after the common parts.
 */
#include "support/cartridge/test_stage.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "shared/object_kinds.hpp"
#include "stages/stage_blocks.hpp"
#include "support/cartridge/creatures.hpp"
#include "support/cartridge/data_area.hpp"
#include "support/cartridge/object_kinds.hpp"
#include "support/cartridge/placement_lists.hpp"
#include "support/cartridge/scene_models.hpp"
#include "support/cartridge/stage.hpp"

namespace test::cartridge {

namespace {

// A test stage's block: its area array first, the floor's geometry and the empty model behind it
// up to the type list, the type list and the word list at the block's offsets, and the placement
// list behind the word list's end word, up to the block's end.
constexpr std::uint32_t kTestStageAreas = 0x000, kTestStageData = 0x100;
// The things' models (StageThing::parts) lie at the end of the data room, one slot each by the
// thing's place in the list, up to the type list.
constexpr std::uint32_t kThingModelParts = 4;
// Rounded up to a multiple of 8, so consecutive slots keep the same alignment: 0x94 bytes, for
// instance, would become 0x98.
constexpr std::uint32_t kThingModelBytes = (kThingModelParts * game::PartDescription::kSize + 7) & ~7u;
// The word list itself needs only its 4-byte end word; the placement list starts 0x10 bytes after
// the word list's start.
constexpr std::uint32_t kTestStageWordListRoom = 0x10;
constexpr std::int32_t kFloorHalf = 200;  // the floor spans -200 to 200 on x and z

// Indexes the table without a bounds check, so the number must already be known to have a block.
// check_test_stage tests that before anything there calls this; stage_label and refuse do not use
// the row, so they also work for a bad number.
const game::stage_blocks::StageBlock& row_of(const TestStage& stage) { return game::stage_blocks::kStageBlocks[stage.number]; }

std::string stage_label(const TestStage& stage) {
    return "test stage " + std::to_string(stage.number) + " (" + std::string(stage.name) + ")";
}

[[noreturn]] void refuse(const TestStage& stage, const std::string& why) {
    throw std::invalid_argument(stage_label(stage) + ": " + why);
}

// Builds the list in the order of the things. check_test_stage measures the result and write_block
// writes it, so the size checked is the size written.
PlacementListWriter placements_of(const TestStage& stage) {
    PlacementListWriter placements;
    for (std::size_t i = 0; i < stage.things.size(); i++) {
        const StageThing& thing = stage.things[i];
        PlacementListWriter::Placement p;
        p.kind = thing.kind;
        p.type = test_stage_thing_type(stage, i);
        p.x = thing.x;
        p.y = thing.y;
        p.z = thing.z;
        p.rotation[1] = thing.heading;
        // Field 0 means no word here, while the entries of `words` are all set as they stand,
        // after this one.
        if (thing.word_field != 0) p.set_word(thing.word_field, thing.word_value);
        for (const StageWord& word : thing.words) p.set_word(word.field, word.value);
        // An optional rather than a zero test, so a placement word of 0 can still be set.
        if (thing.placement_word) {
            p.has_placement_word = true;
            p.placement_word = *thing.placement_word;
        }
        placements.add(p);
    }
    return placements;
}

// A thing's model of `parts` parts: each part hangs under the root beside the one before it,
// draws frame 0 of its model (the shadow's square) and has no contact shape.
std::uint32_t write_parts_model(std::uint8_t* rdram, DataArea& area, std::uint16_t parts) {
    // One take for all the parts keeps the records contiguous, as the loop's addressing and the
    // sibling numbers, which are indices into this run, require.
    const std::uint32_t first = area.take(game::PartDescription::kSize * parts, 4);
    for (std::uint16_t k = 0; k < parts; k++) {
        const game::PartDescription part(rdram, first + game::PartDescription::kSize * k);
        for (std::uint32_t i = 0; i < 3; i++) {
            part.set_offset(i, 0.0f);
            part.set_contact_size(i, 0.0f);
        }
        // The chain for three parts is 1, 2, 0xFFFF: the last one ends it. No part names a first
        // child, so all of them stay on the root level.
        part.set_sibling(k + 1 < parts ? static_cast<std::uint16_t>(k + 1) : 0xFFFF);
        part.set_first_child(0xFFFF);
        part.set_attribute(0);
        part.set_display_list(0);
        part.set_contact_shape(0);
    }
    return first;
}

// The model number whose frame table the parts models draw from: the shadow's.
std::uint16_t parts_model_number() {
    for (const SceneModel& model : scene_models()) {
        if (model.type == game::types::kShadow) return model.model;
    }
    throw std::logic_error("the cartridge gives the shadow no model");
}

// Bytes from the placement list's start to the block's end. A word list at 0x5284 in a block of
// 0xFEA0 bytes would leave 0xAC0C.
std::uint32_t placement_room(const TestStage& stage) {
    return row_of(stage).size - (row_of(stage).word_list + kTestStageWordListRoom);
}

// The later of 0x100 and the end of the reserved area entries, rounded up to 8. An area_room of 0
// therefore gives 0x100, and a large one pushes the geometry back so that it cannot overwrite the
// reserved entries.
std::uint32_t data_begin(const TestStage& stage) {
    return std::max(kTestStageData, (stage.area_room * game::StageArea::kSize + 7) & ~7u);
}
// Every thing has a slot here, even one without `parts`, so a slot's address follows from the
// index alone. With three things the first slot starts three slot sizes before the type list and
// the last one ends exactly at it.
std::uint32_t models_begin(const TestStage& stage) {
    return row_of(stage).type_list - static_cast<std::uint32_t>(stage.things.size()) * kThingModelBytes;
}


void write_block(std::uint8_t* rdram, const TestStage& stage) {
    const std::uint32_t block = game::kModeData;
    const game::stage_blocks::StageBlock& row = row_of(stage);
    // The area ends where the model slots begin, so data taken from it stays clear of the models
    // written at fixed addresses below.
    DataArea area(block + data_begin(stage), block + models_begin(stage));
    try {
        write_small_stage_areas(rdram, test_stage_areas(stage), area);
    } catch (const std::length_error&) {
        // The area's own error does not say which stage was being written; refuse adds its number
        // and name.
        refuse(stage, "the floor's geometry does not fit before the block's type list");
    }
    const std::uint32_t empty_model = write_empty_model(rdram, area);
    for (std::size_t i = 0; i < stage.things.size(); i++) {
        const StageThing& thing = stage.things[i];
        // Entry i belongs to stage type 150 + i. A thing with a type of the game's own still fills
        // its entry, which keeps the later things' entries in step with their type numbers.
        const game::StageObjectType type =
            game::StageObjectType::element(rdram, block + row.type_list, static_cast<std::uint32_t>(i));
        // The order of choice is an explicit model_parts address, then `parts`, then
        // `shadow_parts`, then the empty model. The last is shared by all things that name none.
        std::uint32_t parts = thing.model_parts != 0 ? thing.model_parts : empty_model;
        if (thing.model_parts == 0 && thing.parts != 0) {
            // This model goes to its fixed slot, not into the area, so test_stage_thing_model can
            // give its address from the description alone.
            parts = test_stage_thing_model(stage, i);
            write_model_without_geometry(rdram, parts, thing.parts, thing.sphere);
        } else if (thing.model_parts == 0 && thing.shadow_parts != 0) {
            try {
                parts = write_parts_model(rdram, area, thing.shadow_parts);
            } catch (const std::length_error&) {
                refuse(stage, "the model of " + std::string(thing.name) + " does not fit before the block's type list");
            }
        }
        type.set_model_parts(parts);
        type.set_render_mode(0);
        type.set_callback(thing.callback);
        type.set_flags(thing.flags);
    }
    // The entry after them, all zero, ends the type list; the word list holds only its end word.
    recomp::store_u32(rdram, block + row.word_list, 0);
    // The end address the writer returns becomes the start of the free space handed to the stage's
    // hook, so the hook has to run after the placements are written.
    const std::uint32_t list_end = placements_of(stage).write(rdram, test_stage_placement_list(stage));
    if (stage.write_block_data != nullptr) stage.write_block_data(rdram, list_end, block + row.size);
}

}  // namespace

// Four parts give part 0 the first child 1 and the siblings 1 to 2, 2 to 3, 3 to none. A single
// part gets no child, and a count of 0 writes nothing. The caller must have room for `parts`
// records at `at`.
void write_model_without_geometry(std::uint8_t* rdram, std::uint32_t at, std::uint32_t parts, float sphere) {
    constexpr std::uint16_t kNone = 0xFFFF, kSphere = 2;
    for (std::uint32_t k = 0; k < parts; k++) {
        const game::PartDescription part(rdram, at + game::PartDescription::kSize * k);
        for (std::uint32_t i = 0; i < 3; i++) part.set_offset(i, 0.0f);
        part.set_first_child(k == 0 && parts > 1 ? 1 : kNone);
        part.set_sibling(k != 0 && k + 1 < parts ? static_cast<std::uint16_t>(k + 1) : kNone);
        part.set_attribute(0);
        part.set_display_list(kNone);
        // Only part 0 can have a shape. The radius goes into all three contact sizes; without a
        // sphere both shape and sizes are 0.
        const bool shaped = k == 0 && sphere != 0.0f;
        part.set_contact_shape(shaped ? kSphere : 0);
        for (std::uint32_t i = 0; i < 3; i++) part.set_contact_size(i, shaped ? sphere : 0.0f);
    }
}

// Returns the first match in registry order. write_test_stage_blocks relies on that to notice a
// second stage with the same number.
const TestStage* find_test_stage(std::uint32_t number) {
    for (const TestStage* stage : test_stages()) {
        if (stage->number == number) return stage;
    }
    return nullptr;
}

// Sets just these five fields of the record; the rest keep what the memory already holds.
void write_spawned_type(std::uint8_t* rdram, std::uint32_t type, std::uint32_t callback, std::uint32_t flags) {
    const game::GameObjectTypeInfo info = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, type);
    info.set_type_word(type);
    info.set_callback(callback);
    info.set_flags(flags);
    info.set_scale(1.0f);
    info.set_shadow_factor(1.0f);
}

void copy_type_record(std::uint8_t* rdram, std::uint32_t from, std::uint32_t to) {
    constexpr std::uint32_t kBytes = game::GameObjectTypeInfo::kSize;
    for (std::uint32_t b = 0; b < kBytes; b += 4) {
        recomp::store_u32(rdram, game::kGameObjectTypes + kBytes * to + b, recomp::load_u32(rdram, game::kGameObjectTypes + kBytes * from + b));
    }
    // Has to follow the copy, which brought over the type word of `from`.
    game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, to).set_type_word(to);
}

std::uint32_t stage_thing_type(std::size_t index) {
    return game::GameObjectTypeInfo::kFirstStageType + static_cast<std::uint32_t>(index);
}

// An index past the end of the list throws std::out_of_range.
std::uint32_t test_stage_thing_type(const TestStage& stage, std::size_t index) {
    const std::uint32_t own = stage.things.at(index).type;
    return own != 0 ? own : stage_thing_type(index);
}

RomBlock test_stage_block(const TestStage& stage) {
    return {stage.name, row_of(stage).rom, row_of(stage).size, game::kModeData};
}
std::uint32_t test_stage_placement_list(const TestStage& stage) {
    return game::kModeData + row_of(stage).word_list + kTestStageWordListRoom;
}
std::uint32_t test_stage_areas(const TestStage&) { return game::kModeData + kTestStageAreas; }
std::uint32_t test_stage_thing_model(const TestStage& stage, std::size_t index) {
    return game::kModeData + models_begin(stage) + static_cast<std::uint32_t>(index) * kThingModelBytes;
}

// Stops at the first problem found. The order matters in two places: the number is tested before
// any table row is read, and a thing's kind before it is used as an index.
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
        // Comparing with the earlier things alone is enough, since each pair is met once, at its
        // later member.
        for (std::size_t j = 0; j < i; j++) {
            if (stage.things[j].name == thing.name) refuse(stage, which + ": two things have this name");
        }
        if (thing.kind == 0 || thing.kind >= std::size(kKindRanges)) {
            refuse(stage, which + ": placement kind " + std::to_string(thing.kind) +
                              " is not one a placed thing can take (1 to 9; 0 holds the player characters)");
        }
        // The kind is now known to lie inside the array. The totals are compared with the slots
        // after all things are counted.
        per_kind[thing.kind]++;
        // The edges count as on the floor: 200 passes and 201 is refused. The height y is not
        // limited.
        if (std::abs(thing.x) > kFloorHalf || std::abs(thing.z) > kFloorHalf) {
            refuse(stage, which + ": its place lies off the floor (-200 to 200 on x and z)");
        }
        if (thing.callback == 0) refuse(stage, which + ": it has no behaviour");
        // 0, meaning no type of its own, passes here too.
        if (thing.type >= game::GameObjectTypeInfo::kFirstStageType) {
            refuse(stage, which + ": its own type must be one of the game's (below the stage types, 150)");
        }
        // The word must be aligned to 4 and lie wholly inside the object, so the last offset
        // accepted is the object's size less 4.
        if (thing.state_word < game::GameObject::kState || thing.state_word % 4 != 0 ||
            thing.state_word + 4 > game::GameObject::kSize) {
            refuse(stage, which + ": the watch's state word lies outside its object");
        }
        if (thing.parts != 0 && thing.shadow_parts != 0) refuse(stage, which + ": it has two models");
        // A fifth part would run into the next thing's slot, or into the type list for the last
        // thing. `shadow_parts` needs no such limit because its model is taken from the area,
        // which reports when it is full.
        if (thing.parts > kThingModelParts) {
            refuse(stage, which + ": a thing's model has at most " + std::to_string(kThingModelParts) + " parts");
        }
    }
    for (std::size_t i = 0; i < stage.spawns.size(); i++) {
        const StageSpawn& spawn = stage.spawns[i];
        const std::string which = "spawn " + std::to_string(i) + " (" + std::string(spawn.name) + ")";
        if (spawn.name.empty() || spawn.name.find_first_of(" \t\n") != std::string_view::npos) {
            refuse(stage, which + ": a name must be one word");
        }
        // Things and spawns share one set of names. The search among the spawns stops before index
        // i, so a spawn is not compared with itself.
        const auto same_name = [&](const auto& other) { return other.name == spawn.name; };
        if (std::any_of(stage.things.begin(), stage.things.end(), same_name) ||
            std::any_of(stage.spawns.begin(), stage.spawns.begin() + static_cast<std::ptrdiff_t>(i), same_name)) {
            refuse(stage, which + ": another thing or spawn has this name");
        }
        // The watch finds a spawn by its type or, with type 0, by its behaviour; with neither
        // there is nothing to look for.
        if (spawn.type == 0 && spawn.callback == 0) refuse(stage, which + ": it names neither its type nor its behaviour");
    }
    for (std::size_t kind = 0; kind < per_kind.size(); kind++) {
        // The range's end is exclusive. Kind 1 with slots 4 to 19 has the end 20 and 16 slots, so
        // a 17th thing is refused.
        const std::uint32_t slots = kKindRanges[kind].end - kKindRanges[kind].first;
        if (per_kind[kind] > slots) {
            refuse(stage, std::to_string(per_kind[kind]) + " things of kind " + std::to_string(kind) +
                              " do not fit its " + std::to_string(slots) + " slots (" +
                              std::to_string(kKindRanges[kind].first) + " to " +
                              std::to_string(kKindRanges[kind].end - 1) + ")");
        }
    }
    // The argument is the number of things, so this is the type one past the last used. Three
    // things use 150 to 152 and give 153, which still fits a table of exactly 153 types.
    if (stage_thing_type(stage.things.size()) > game::kGameObjectTypes.count()) {
        refuse(stage, "more things than the game has stage object types");
    }
    const game::stage_blocks::StageBlock& row = row_of(stage);
    // The division drops a partial entry at the end. The comparison adds one for the all-zero end
    // entry: room for four entries holds three things.
    const std::uint32_t type_entries = (row.word_list - row.type_list) / game::StageObjectType::kSize;
    if (stage.things.size() + 1 > type_entries) {
        refuse(stage, "its type list (with its end entry) runs into the block's word list");
    }
    const std::size_t placement_bytes = 4 * placements_of(stage).words().size();
    if (placement_bytes > placement_room(stage)) refuse(stage, "its placement list runs past the block's end");
}

// Two passes, so that a bad description anywhere in the registry throws before any block is
// placed.
void write_test_stage_blocks(CartridgeImage& cartridge) {
    for (const TestStage* stage : test_stages()) {
        check_test_stage(*stage);
        // The lookup returns the first stage of that number, so a later one with the same number
        // gets a pointer that is not its own.
        if (find_test_stage(stage->number) != stage) refuse(*stage, "two registered stages have this number");
    }
    for (const TestStage* stage : test_stages()) {
        // The pointer is captured by value, so the writer does not depend on the loop variable;
        // the description it points to must still exist when the writer runs.
        cartridge.place(test_stage_block(*stage), [stage](std::uint8_t* rdram) { write_block(rdram, *stage); });
    }
}

void write_test_stage_type_records(std::uint8_t* rdram) {
    // One record per type number serves every stage: the creatures of stage 13 hold theirs at
    // scale 1, and two test stages may share a type number only at the same scale.
    // So do a model's part counts: two stages may share a type number with a model only when
    // both give it the same number of parts.
    std::map<std::uint32_t, float> scales;
    std::map<std::uint32_t, std::uint32_t> part_counts;
    // Entered before any stage, so a thing whose stage type is also a creature's must have scale
    // 1.
    for (const PlacedCreature& creature : placed_creatures()) scales[creature.type] = 1.0f;
    for (const TestStage* stage : test_stages()) {
        for (std::size_t i = 0; i < stage->things.size(); i++) {
            if (stage->things[i].type != 0) continue;  // its record is the stage's game data's
            const std::uint32_t type = stage_thing_type(i);
            const float scale = stage->things[i].scale;
            // emplace keeps an existing entry, so the first stage to use a type sets its scale and
            // later ones are compared with it exactly. A first thing of scale 1 on one stage and 2
            // on another, both of type 150, is refused.
            const auto [it, added] = scales.emplace(type, scale);
            if (!added && it->second != scale) {
                refuse(*stage, "type " + std::to_string(type) + " of " + std::string(stage->things[i].name) +
                                   " has another scale on another stage (a type record serves every stage)");
            }
            const game::GameObjectTypeInfo info = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, type);
            info.set_type_word(type);
            info.set_scale(scale);
            info.set_shadow_factor(1.0f);
            const StageThing& thing = stage->things[i];
            const std::uint32_t parts = thing.parts != 0 ? thing.parts : thing.shadow_parts;
            // A thing with neither kind of model leaves the record's part count as it is and takes
            // no part in the comparison between stages.
            if (parts != 0) {
                // The model's kind counts too: the shadow's model with one root, or none.
                const std::uint32_t model = parts | (thing.parts != 0 ? 0 : 0x10000u);
                // Bit 16 marks the shadow's kind: three shadow parts give 0x10003 and three parts
                // without geometry give 3, so equal counts of different kinds still clash.
                const auto [at, new_model] = part_counts.emplace(type, model);
                if (!new_model && at->second != model) {
                    refuse(*stage, "type " + std::to_string(type) + " of " + std::string(thing.name) +
                                       " has a model of another kind or part count on another stage (a type record serves every stage)");
                }
                info.set_part_count(static_cast<std::uint16_t>(parts));
                if (thing.parts != 0) {
                    info.set_root_count(0);
                } else {
                    info.set_model(parts_model_number());
                    info.set_root_count(1);
                }
            }
        }
    }
}

// The hooks run in registry order, so where two stages write the same word, the later stage's
// value stays.
void write_test_stage_game_data(std::uint8_t* rdram) {
    for (const TestStage* stage : test_stages()) {
        if (stage->write_game_data != nullptr) stage->write_game_data(rdram);
    }
}

// One area passes through all the hooks, so what one stage takes is no longer there for the next.
void write_test_stage_messages(std::uint8_t* rdram, DataArea& area) {
    for (const TestStage* stage : test_stages()) {
        if (stage->write_messages != nullptr) stage->write_messages(rdram, area);
    }
}

// As with the messages, the stages draw on one common area in registry order, and a stage without
// a hook is passed over.
void write_test_stage_animations(std::uint8_t* rdram, DataArea& area) {
    for (const TestStage* stage : test_stages()) {
        if (stage->write_animations != nullptr) stage->write_animations(rdram, area);
    }
}

}  // namespace test::cartridge
