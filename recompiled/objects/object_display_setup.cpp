// The object system's empty state at each game mode's and stage's set-up (every object slot, the
// draw pool, the manager's globals, the lights), and the stage's word list and object types copied
// out of its data block. Game-loop thread only.
//
// The two lists come from the stage's data block: a list that runs out of the console's memory
// before its end mark, or whose copy would leave it, stops there with one report.
#include <cstdio>

#include "port_hooks/draw_distance_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"

namespace {

using game::GameObject;
using game::GameObjectTypeInfo;
using game::StageObjectType;

constexpr std::uint32_t kClearedObjectBytes = 0xC0;  // in use, state, position ... the behaviour words
constexpr std::uint32_t kRenderModeRecordBytes = 92;
constexpr std::uint32_t kTriangleEffectVertexCount = 512, kVertexBytes = 16;
constexpr std::uint32_t kVertexFlag = 6, kVertexTexture = 8;  // halfwords +6, +8 and +10
constexpr std::uint32_t kMatrixFrameSize = 0x60, kFloatMatrix = 0x18;
constexpr float kObjectCameraRange = 300.0f;

void clear_bytes(std::uint8_t* rdram, std::uint32_t address, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; i++) {
        recomp::store_u8(rdram, address + i, 0);
    }
}

// The identity as a float matrix at float_matrix, converted into the fixed-point identity.
void build_identity_matrix(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t float_matrix) {
    for (std::uint32_t row = 0; row < 4; row++) {
        for (std::uint32_t column = 0; column < 4; column++) {
            recomp::store_f32(rdram, float_matrix + 16 * row + 4 * column, row == column ? 1.0f : 0.0f);
        }
    }
    recomp::call<void>(rdram, ctx, func_80091A40, float_matrix, game::kIdentityMatrix.address);
}

void clear_object_slots(std::uint8_t* rdram) {
    for (std::uint32_t s = 0; s < game::kGameObjects.count(); s++) {
        clear_bytes(rdram, GameObject::element(rdram, game::kGameObjects, s).address(), kClearedObjectBytes);
        for (std::uint32_t c = 0; c < game::objects::kContactEntries; c++) {
            game::objects::set_contact(rdram, static_cast<std::int32_t>(s), c, game::objects::kNoContact);
        }
    }
}

void fill_draw_entry_table(std::uint8_t* rdram) {
    const std::uint32_t records = zentorik::draw_distance::element_array_address();
    const std::uint32_t table = zentorik::draw_distance::first_table_address();
    for (std::uint32_t i = 0; i < zentorik::draw_distance::kPoolElements; i++) {
        recomp::store_u32(rdram, table + 4 * i, records + game::DrawEntry::kSize * i);
    }
}

void clear_triangle_effect_vertices(std::uint8_t* rdram) {
    for (std::uint32_t k = 0; k < kTriangleEffectVertexCount; k++) {
        const std::uint32_t vertex = game::kTriangleEffectVertices + kVertexBytes * k;
        recomp::store_u16(rdram, vertex + kVertexFlag, 0);
        recomp::store_u16(rdram, vertex + kVertexTexture, 0);
        recomp::store_u16(rdram, vertex + kVertexTexture + 2, 0);
    }
}

bool list_word_readable(std::uint32_t address, const char* list) {
    if (recomp::console_memory_range_valid(address, 4)) {
        return true;
    }
    std::fprintf(stderr, "The stage's %s leaves the console's memory at 0x%08X; the copy stops there\n", list, address);
    return false;
}

}  // namespace

// Brings the object system into its empty state for a game mode or a stage.
void func_8001CC70(std::uint8_t* rdram, RegisterContext* ctx) {
    const recomp::Frame frame(ctx, kMatrixFrameSize);
    zentorik::draw_distance::allocate_model_pool(rdram);
    build_identity_matrix(rdram, ctx, frame.at(kFloatMatrix));
    clear_object_slots(rdram);
    fill_draw_entry_table(rdram);

    recomp::store_u32(rdram, game::kDrawPoolCounter, 0);  // and the live-object counter
    game::kObjectUpdateInterval.store(rdram, 1);
    game::kObjectUpdateCountdown.store(rdram, 1);
    game::kObjectGroupThreshold.store(rdram, 0);

    recomp::call<void>(rdram, ctx, func_8001CECC);
    recomp::call<void>(rdram, ctx, func_8001CF5C);
    recomp::call<void>(rdram, ctx, func_8001D088);

    for (std::uint32_t owner = 0; owner < 5; owner++) {
        game::kOwnerCounts.store(rdram, owner, 0);
    }
    clear_triangle_effect_vertices(rdram);
    recomp::store_u32(rdram, game::kLightOverride, 0);  // and the cull override
    game::kObjectCameraRange.store(rdram, kObjectCameraRange);
}

// Clears render-mode record 0.
void func_8001CECC(std::uint8_t* rdram, RegisterContext*) {
    clear_bytes(rdram, game::kRenderModeRecords, kRenderModeRecordBytes);
}

// Copies the stage's word list and its object types (150 and up) out of the stage's data block.
void func_8001CFD0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [words, types] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    for (std::uint32_t i = 0;; i++) {
        const std::uint32_t source = words + 4 * i, dest = game::kStageWordList + 4 * i;
        if (!list_word_readable(source, "word list") || !list_word_readable(dest, "word list")) {
            break;
        }
        const std::uint32_t word = recomp::load_u32(rdram, source);
        if (word == 0) {
            break;
        }
        recomp::store_u32(rdram, dest, word);
    }
    for (std::uint32_t k = 0;; k++) {
        const StageObjectType entry = StageObjectType::element(rdram, types, k);
        const GameObjectTypeInfo type =
            GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, GameObjectTypeInfo::kFirstStageType + k);
        if (!recomp::console_memory_range_valid(entry.address(), StageObjectType::kSize) ||
            !recomp::console_memory_range_valid(type.address(), GameObjectTypeInfo::kSize)) {
            std::fprintf(stderr, "The stage's object type list leaves the console's memory at entry %u; the copy stops there\n", k);
            break;
        }
        if (entry.model_parts() == 0) {
            break;
        }
        type.set_part_descriptions(entry.model_parts());
        type.set_render_mode(entry.render_mode());
        type.set_callback(entry.callback());
        type.set_flags(entry.flags());
    }
}
