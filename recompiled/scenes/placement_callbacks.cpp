// Small placement routines: scaling a vector to unit length, a callback that keeps an object on
// another object's position, and one that pins an object to one of the current stage's three
// placement points. Game thread only.
#include <cmath>
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/scenes_records.hpp"
#include "shared/game_objects.hpp"

namespace obj = game::objects;

// Scales the vector at three float addresses to unit length; f0 = its length before.
void func_80025E14(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [ax, ay, az] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const float x = recomp::load_f32(rdram, ax), y = recomp::load_f32(rdram, ay), z = recomp::load_f32(rdram, az);
    const float length = std::sqrt((x * x + y * y) + z * z);
    const float inv = 1.0f / (length == 0.0f ? 1.0f : length);
    recomp::store_f32(rdram, ax, x * inv);
    recomp::store_f32(rdram, ay, y * inv);
    recomp::store_f32(rdram, az, z * inv);
    recomp::set_result(ctx, length);
}

// Keeps the object on the position of the slot in its first behaviour word while its state is 0.
void func_80028CF8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    const auto o = obj::slot_object(rdram, obj::slot_argument(a0), __func__);
    if (!o || o->state() != 0) {
        return;
    }
    if (const auto leader = obj::slot_object(rdram, static_cast<std::int32_t>(o->vars(0)), __func__)) {
        for (std::uint32_t i = 0; i < 3; i++) {
            o->set_pos(i, leader->pos(i));
        }
    }
}

// Pins the object's x and z to the stage point its first behaviour word names (0 to 2).
void func_80028FC4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    const auto o = obj::slot_object(rdram, obj::slot_argument(a0), __func__);
    if (!o) {
        return;
    }
    const std::uint32_t stage = game::PlayState(rdram, game::kPlayState).stage();
    if (stage >= game::kStageAreaTables.count()) {
        obj::report_once("func_80028FC4: a stage without a stage record",
                         "func_80028FC4: stage " + std::to_string(stage) + " has no stage record; the object stays");
        return;
    }
    const std::uint32_t record = game::kStageAreaTables.load(rdram, stage);
    if (!recomp::rdram_range_valid(record, game::StagePoints::kSize)) {
        obj::report_once("func_80028FC4: the stage record lies outside the game's memory; the object stays");
        return;
    }
    const game::StagePoints points(rdram, record);
    switch (static_cast<std::int32_t>(o->vars(0))) {
        case 0:
            o->set_pos(0, points.first(0));
            o->set_pos(2, points.first(2));
            break;
        case 1:
            o->set_pos(0, points.second(0));
            o->set_pos(2, points.second(2));
            break;
        case 2:
            o->set_pos(0, points.third(0));
            o->set_pos(2, points.third(2));
            break;
        default: break;
    }
}
