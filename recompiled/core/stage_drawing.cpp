// The stage's own drawing in each frame: the light records' colours and directions, the stage's
// base display list chosen by the camera's height, and every lit area of the stage, nearest
// first, with its light set and its translated display lists. Game-loop thread only (the frame's
// draw callback calls it once per frame).
//
// The area order list has room for 100 entries, and the light records for 100 areas' point
// lights: a list that runs that far without its end mark stops the frame's area drawing there,
// with one report, instead of writing past the light records and the draw records.
#include <cstdio>

#include "core/display_list.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace {

using game::AreaDrawRecord;
using game::GameLight;
using game::LightData;
using game::StageArea;

constexpr std::uint16_t kEndOfAreas = 0xFFFF;
constexpr std::uint32_t kDirectionalLights = 7;  // records 0 to 6; 7 and 8 are the ambients
constexpr std::uint32_t kAmbientRecord = 8, kOtherAmbientRecord = 7;
constexpr std::uint32_t kFirstLightSlot = 0x86;
constexpr std::uint32_t kLightBytes = 0x10;
constexpr std::uint32_t kLightCountWord = 0x02, kLightCountBase = 0x80000020, kLightCountStep = 32;
constexpr std::uint32_t kLoadModelView = 0x020040;  // model-view, load, no push, 64 bytes
constexpr float kLightScale = 64.0f, kPointLightScale = 120.0f, kFullStrength = 255.0f, kHighCamera = 16.0f;
constexpr double kBrightnessScale = 1.0 / 256.0, kFallOffScale = 65536.0;

GameLight light_record(std::uint8_t* rdram, std::uint32_t i) {
    return GameLight::element(rdram, game::kLightRecords, i);
}

bool light_off(const std::uint8_t* rdram, std::uint32_t i) {
    return recomp::load_u8(rdram, game::kLightOffFlags + i) != 0;
}

// The float converted toward zero and kept as its low byte, as a signed byte.
std::int8_t signed_byte(float x) {
    return static_cast<std::int8_t>(recomp::low_byte(static_cast<std::uint32_t>(recomp::trunc_to_s32(x))));
}

float vector_length(std::uint8_t* rdram, RegisterContext* ctx, float x, float y, float z) {
    const float length = recomp::call<float>(rdram, ctx, func_8008C810, (x * x + y * y) + z * z);
    return length == 0.0f ? 1.0f : length;
}

// The light's colour at strength f, into both colour copies of the slot; returns the sum of the
// three colour bytes.
std::uint32_t set_colour(const GameLight& light, const LightData& slot, float f) {
    std::uint32_t sum = 0;
    for (std::uint32_t c = 0; c < 3; c++) {
        const std::uint8_t byte = recomp::float_to_byte(f * light.colour(c));
        slot.set_colour(c, byte);
        slot.set_colour_copy(c, byte);
        sum += byte;
    }
    return sum;
}

float brightness(const GameLight& light) {
    return recomp::f64_to_f32(recomp::f32_to_f64(light.brightness()) * kBrightnessScale);
}

// The colour and direction of a light that is the same for every area (kinds 1 and 4), in slot 0.
void prepare_directional_light(std::uint8_t* rdram, RegisterContext* ctx, const GameLight& light) {
    const LightData slot = light.slots(0);
    switch (light.kind()) {
    case GameLight::kByHeading: {
        set_colour(light, slot, brightness(light));
        const float angle = recomp::f64_to_f32(recomp::f32_to_f64(light.heading()) *
                                               recomp::load_f64(rdram, game::kLightAngleScale) /
                                               recomp::load_f64(rdram, game::kLightAngleDivisor));
        slot.set_direction(0, signed_byte(kLightScale * recomp::call<float>(rdram, ctx, func_8008C4E0, angle)));
        slot.set_direction(1, signed_byte(light.vertical()));
        slot.set_direction(2, signed_byte(kLightScale * recomp::call<float>(rdram, ctx, func_8008C6A0, angle)));
        break;
    }
    case GameLight::kByVector: {
        set_colour(light, slot, brightness(light));
        const float scale = kPointLightScale / vector_length(rdram, ctx, light.pos(0), light.pos(1), light.pos(2));
        for (std::uint32_t c = 0; c < 3; c++) {
            const std::int8_t component = signed_byte(light.pos(c));
            slot.set_direction(c, signed_byte(scale * recomp::s32_to_f32(component)));
        }
        break;
    }
    default:
        break;
    }
}

// A point light's colour and direction as seen from the area, into the area's slot k; returns
// whether the light reaches the area (a light exactly at the area's position does not).
bool prepare_point_light(std::uint8_t* rdram, RegisterContext* ctx, const GameLight& light, const StageArea& area,
                         std::uint32_t k) {
    const float d[3] = {light.pos(0) - area.pos(0), light.pos(1) - area.pos(1), light.pos(2) - area.pos(2)};
    if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f) {
        return false;
    }
    const float length = vector_length(rdram, ctx, d[0], d[1], d[2]);
    float f = brightness(light);
    if (light.kind() == GameLight::kPointWithFallOff) {
        float strength = kFullStrength;
        if (length - light.range() > 0.0f) {
            strength = kFullStrength - (length - light.range()) * light.loss();
            if (strength < 0.0f) {
                strength = 0.0f;
            }
        }
        f = recomp::f64_to_f32(recomp::f32_to_f64(strength * light.brightness()) / kFallOffScale);
    }
    const LightData slot = light.slots(k);
    const std::uint32_t sum = set_colour(light, slot, f);
    const float scale = kPointLightScale / length;
    for (std::uint32_t c = 0; c < 3; c++) {
        slot.set_direction(c, signed_byte(scale * d[c]));
    }
    return sum > 0;
}

void append_light(std::uint8_t* rdram, std::uint32_t cursor, std::uint32_t n, std::uint32_t data) {
    const std::uint32_t index = (kFirstLightSlot + 2 * n) & 0xFF;
    game::gbi::append(rdram, cursor, game::gbi::kMoveMemory | index << 16 | kLightBytes, data);
}

// The light set of the k-th area drawn: every light that reaches it, the ambient, and the count.
void append_light_set(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t cursor, const StageArea& area,
                      std::uint32_t k, const GameLight& ambient) {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < kDirectionalLights; i++) {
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
    game::gbi::append(rdram, cursor, game::gbi::kMoveWord | kLightCountWord, kLightCountBase + kLightCountStep * n);
}

void report_unended_area_order(std::uint32_t stage) {
    static bool reported = false;
    if (!reported) {
        std::fprintf(stderr, "Stage %u: the area order list has no end within its %u entries; the areas after them "
                             "are not drawn\n", stage, game::kAreaOrderCount);
    }
    reported = true;
}

}  // namespace

// Draws the stage: a0 the display-list cursor word, a1 the frame index (0 or 1), a2 the stage.
void func_80015360(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor, frame_index, stage_word] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0xF0);
    const std::uint32_t stage = recomp::low_byte(stage_word);
    recomp::call(rdram, ctx, func_8001B914, stage);

    for (std::uint32_t i = 0; i < kDirectionalLights; i++) {
        if (!light_off(rdram, i)) {
            prepare_directional_light(rdram, ctx, light_record(rdram, i));
        }
    }
    const GameLight ambient =
        light_record(rdram, light_off(rdram, kAmbientRecord) ? kOtherAmbientRecord : kAmbientRecord);
    set_colour(ambient, ambient.slots(0), brightness(ambient));

    const game::PlayState play(rdram, game::kPlayState);
    const game::CharacterRecord first_character = game::CharacterRecord::element(rdram, game::kCharacterRecords, 0);
    const game::CameraState camera(rdram, game::kCameraState);
    const game::StageDisplayLists lists =
        game::StageDisplayLists::element(rdram, game::kStageDisplayLists, play.stage());
    const std::uint32_t stage_list =
        first_character.height() + kHighCamera > camera.eye(1) ? lists.low_camera() : lists.high_camera();
    recomp::store_u32(rdram, game::kStageListChoice, stage_list);
    game::gbi::append(rdram, cursor, game::gbi::kCallList, stage_list);

    const std::uint32_t areas = recomp::load_u32(rdram, game::kStageAreaTables + 4 * stage);
    std::uint32_t k = 0;
    for (std::uint32_t position = 0;; position++) {
        const std::uint16_t j = recomp::load_u16(rdram, game::kAreaOrder + 2 * position);
        if (j == kEndOfAreas) {
            break;
        }
        if (position == game::kAreaOrderCount) {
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
    game::gbi::append(rdram, cursor, game::gbi::kMatrix | kLoadModelView, matrix - recomp::kKseg0Base);
    if (area.extra_list() != 0) {
        game::gbi::append(rdram, cursor, game::gbi::kCallList, area.extra_list());
    }
    game::gbi::append(rdram, cursor, game::gbi::kCallList, area.main_list());
    if (area.extra_list() != 0) {
        game::gbi::append(rdram, cursor, game::gbi::kCallList, recomp::load_u32(rdram, game::kStageListChoice));
    }
}
