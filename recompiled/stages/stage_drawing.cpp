// The stage's own drawing in each frame: the light records' colours and directions, the stage's
// base display list chosen by the camera's height, and every lit area of the stage, nearest
// first, with its light set and its translated display lists. Game-loop thread only (the frame's
// draw callback calls it once per frame).
//
// The area order list has room for 100 entries, and the light records for 100 areas' point
// lights: a list that runs that far without its end mark stops the frame's area drawing there,
// with one report, instead of writing past the light records and the draw records.
#include <cstdio>

#include "recomp/game_code.hpp"
#include "recomp/report_once.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/gbi.hpp"
#include "world/light_blocks.hpp"
#include "world/lights.hpp"

namespace gbi = game::gbi;

namespace {

using game::AreaDrawRecord;
using game::GameLight;
using game::LightData;
using game::StageArea;

constexpr std::uint16_t kEndOfAreas = 0xFFFF;
constexpr float kHighCamera = 16.0f;

using game::lights::light_record;

bool light_off(const std::uint8_t* rdram, std::uint32_t i) { return !game::lights::switched_on(rdram, i); }

// A point light's colour and direction as seen from the area, into the area's slot k; returns
// whether the light reaches the area (a light exactly at the area's position does not).
bool prepare_point_light(std::uint8_t* rdram, RegisterContext* ctx, const GameLight& light, const StageArea& area,
                         std::uint32_t k) {
    const float position[3] = {area.pos(0), area.pos(1), area.pos(2)};
    if (light.pos(0) - position[0] == 0.0f && light.pos(1) - position[1] == 0.0f && light.pos(2) - position[2] == 0.0f) {
        return false;
    }
    return game::light_blocks::prepare_point(rdram, ctx, light, position, light.slots(k));
}

void append_light(std::uint8_t* rdram, std::uint32_t cursor, std::uint32_t n, std::uint32_t data) {
    gbi::append(rdram, cursor, gbi::move_memory(gbi::light_slot(n), gbi::kLightBytes), data);
}

// The light set of the k-th area drawn: every light that reaches it, the ambient, and the count.
void append_light_set(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t cursor, const StageArea& area,
                      std::uint32_t k, const GameLight& ambient) {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < GameLight::kDirectionalLights; i++) {
        if (light_off(rdram, i)) {
            continue;
        }
        const GameLight light = light_record(rdram, i);
        switch (light.kind()) {
        case GameLight::kByHeading:
        case GameLight::kByVector:
            append_light(rdram, cursor, n++, light.slots_address(0));
            break;
        case GameLight::kPoint:
        case GameLight::kPointWithFallOff:
            if (prepare_point_light(rdram, ctx, light, area, k)) {
                append_light(rdram, cursor, n++, light.slots_address(k));
            }
            break;
        default:
            break;
        }
    }
    append_light(rdram, cursor, n, ambient.ambient_address());
    gbi::append(rdram, cursor, gbi::move_word(gbi::kMoveWordLightCount, 0), gbi::light_count(n));
}

void report_unended_area_order(std::uint32_t stage) {
    char text[160];
    std::snprintf(text, sizeof text, "Stage %u: the area order list has no end within its %u entries; the areas after "
                  "them are not drawn", stage, game::kAreaOrder.count());
    recomp::report_once("stage drawing: an area order without its end", text);
}

}  // namespace

// Draws the stage: a0 the display-list cursor word, a1 the frame index (0 or 1), a2 the stage.
void func_80015360(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor, frame_index, stage_word] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0xF0);
    const std::uint32_t stage = recomp::low_byte(stage_word);
    recomp::call(rdram, ctx, func_8001B914, stage);

    for (std::uint32_t i = 0; i < GameLight::kDirectionalLights; i++) {
        if (!light_off(rdram, i)) {
            const GameLight light = light_record(rdram, i);
            game::light_blocks::prepare_directional(rdram, ctx, light, light.slots(0), game::kLightAngleScale,
                                                    game::kLightAngleDivisor);
        }
    }
    const GameLight ambient = game::lights::ambient_light(rdram);
    game::light_blocks::fill_colour(ambient, ambient.slots(0), game::light_blocks::strength(ambient));

    const game::PlayState play(rdram, game::kPlayState);
    const game::CharacterRecord first_character = game::CharacterRecord::element(rdram, game::kCharacterRecords, 0);
    const game::CameraState camera(rdram, game::kCameraState);
    const game::StageDisplayLists lists =
        game::StageDisplayLists::element(rdram, game::kStageDisplayLists, play.stage());
    const std::uint32_t stage_list =
        first_character.height() + kHighCamera > camera.eye(1) ? lists.low_camera() : lists.high_camera();
    game::kStageListChoice.store(rdram, stage_list);
    gbi::append(rdram, cursor, gbi::kCallList, stage_list);

    const std::uint32_t areas = game::kStageAreaTables.load(rdram, stage);
    std::uint32_t k = 0;
    for (std::uint32_t position = 0;; position++) {
        const std::uint16_t j = game::kAreaOrder.load(rdram, position);
        if (j == kEndOfAreas) {
            break;
        }
        if (position == game::kAreaOrder.count()) {
            report_unended_area_order(stage);
            break;
        }
        const StageArea area = StageArea::element(rdram, areas, j);
        const game::AreaState state = game::AreaState::element(rdram, game::kAreaStates, j);
        if ((area.flags() & StageArea::kLit) == 0 || (state.flags() & game::AreaState::kHidden) != 0) {
            continue;
        }
        const AreaDrawRecord record = AreaDrawRecord::element(rdram, game::kAreaDrawRecords, k);
        record.set_area(area.address());
        append_light_set(rdram, ctx, cursor, area, k, ambient);
        recomp::call(rdram, ctx, func_800164F4, cursor, record.address(), frame_index);
        k++;
    }
}

// Draws one area: a0 the display-list cursor word, a1 its draw record, a2 the frame index.
void func_800164F4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor, record_address, frame_index] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const AreaDrawRecord record(rdram, record_address);
    const StageArea area(rdram, record.area());
    const std::uint32_t matrix = record.matrices_address(frame_index);
    recomp::call(rdram, ctx, func_800919E8, matrix, area.pos(0), area.pos(1), area.pos(2));
    gbi::append(rdram, cursor, gbi::matrix(gbi::kMatrixModelView | gbi::kMatrixLoad | gbi::kMatrixNoPush),
                matrix - recomp::kKseg0Base);
    if (area.extra_list() != 0) {
        gbi::append(rdram, cursor, gbi::kCallList, area.extra_list());
    }
    gbi::append(rdram, cursor, gbi::kCallList, area.main_list());
    if (area.extra_list() != 0) {
        gbi::append(rdram, cursor, gbi::kCallList, game::kStageListChoice.load(rdram));
    }
}
