#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/core_records.hpp"
#include "recompiled/creatures/bosses/sky_arena_fixture.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"

// The brood boss and its objects over synthetic RDRAM: the flying and arena bosses' fixture (the
// scene recorders, random numbers, the sphere mover, messages, progress, lights, installs and
// model parts recorded) plus the callees below.
namespace test {

// What the count of in-use eggs answers, what the search for a leap target answers (a slot or -1).
inline std::int32_t g_brood_eggs_in_use = 0;
inline std::int32_t g_brood_leap_target = -1;
// The triangles added to the effect list: nine coordinates and three colours each.
struct BroodTriangle {
    float v[9];
    std::uint32_t colour[3];
};
inline std::vector<BroodTriangle> g_brood_triangles;

// The stage's move test and segment test: the object (or the tested point) moves by its velocity,
// the reached place is recorded, and the stage is met as the test says.
inline void brood_stage_move(std::uint8_t* rdram, RegisterContext* c) {
    const game::GameObject o(rdram, recomp::arg_u32(c, reg::a0));
    const game::CollisionResult r(rdram, game::kCollisionResult);
    for (std::uint32_t i = 0; i < 3; i++) {
        o.set_pos(i, o.pos(i) + o.velocity(i));
        r.set_position(i, o.pos(i));
    }
    r.set_hits(g_sky_arena_contact ? 1 : 0);
}
inline void brood_segment_test(std::uint8_t* rdram, RegisterContext* c) {
    const auto [result, stage, x, y, z, vx, vy, vz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, c);
    const game::CollisionResult r(rdram, result);
    r.set_position(0, x + vx);
    r.set_position(1, y + vy);
    r.set_position(2, z + vz);
    r.set_hits(g_sky_arena_contact ? 1 : 0);
    (void)stage;
}
inline void brood_pitch(std::uint8_t* rdram, RegisterContext* c) {
    const auto [ratio, channel] = recomp::args<float, std::uint32_t>(rdram, c);
    note("pitch " + number(ratio) + " " + std::to_string(channel));
}
inline void brood_spray(std::uint8_t*, RegisterContext*) { note("spray"); }
inline void brood_eggs_in_use(std::uint8_t*, RegisterContext* c) { recomp::set_result(c, g_brood_eggs_in_use); }
inline void brood_leap_target(std::uint8_t*, RegisterContext* c) {
    note("search " + std::to_string(recomp::arg_u32(c, reg::a0)));
    recomp::set_result(c, g_brood_leap_target);
}
inline void brood_push_out(std::uint8_t* rdram, RegisterContext* c) {
    const auto [slot, radius] = recomp::args<std::uint32_t, float>(rdram, c);
    note("push out " + std::to_string(slot) + " " + number(radius));
}
inline void brood_triangle(std::uint8_t* rdram, RegisterContext* c) {
    const auto [x1, y1, z1, x2, y2, z2, x3, y3, z3, c1, c2, c3] =
        recomp::args<float, float, float, float, float, float, float, float, float, std::uint32_t, std::uint32_t, std::uint32_t>(
            rdram, c);
    g_brood_triangles.push_back({{x1, y1, z1, x2, y2, z2, x3, y3, z3}, {c1, c2, c3}});
}

class BroodBossTest : public SkyArenaTest {
protected:
    GameOverrides brood_callees{{"func_80059760", brood_stage_move},  {"func_80019F78", brood_segment_test},
                                {"func_8000903C", brood_pitch},       {"func_800597E0", brood_spray},
                                {"func_800248E0", brood_eggs_in_use}, {"func_80024CA0", brood_leap_target},
                                {"func_80039FDC", brood_push_out},    {"func_800269EC", brood_triangle}};

    BroodBossTest() {
        g_brood_eggs_in_use = 0;
        g_brood_leap_target = -1;
        g_brood_triangles.clear();
        constexpr double kPi = 3.14159265358979323846;
        for (std::uint32_t k = 0; k < 8; k++) {
            recomp::store_f64(rdram, game::kRayAngleFactors + 16 * k, kPi);
            recomp::store_f64(rdram, game::kRayAngleFactors + 16 * k + 8, 180.0);
        }
        const float box[] = {-1000.0f, -900.0f, 1000.0f, -1000.0f, -900.0f, 1000.0f};
        for (std::uint32_t i = 0; i < 6; i++) {
            recomp::store_f32(rdram, game::kBroodArenaBox + 4 * i, box[i]);
        }
    }

    // The object in a slot with a callback and a state, its words cleared.
    game::GameObject object_with(std::uint32_t slot, std::uint32_t callback, std::int32_t state, float x = 0.0f, float y = 0.0f,
                                 float z = 0.0f) const {
        for (std::uint32_t offset = 0; offset < game::GameObject::kSize; offset += 4) {
            recomp::store_u32(rdram, game::kGameObjects + slot * game::GameObject::kSize + offset, 0);
        }
        const auto o = place(slot, 300, x, y, z);
        o.set_callback(callback);
        o.set_state(state);
        o.set_child(-1);
        return o;
    }
    // Runs the object's callback once, or n times.
    void step(std::uint32_t slot, std::uint32_t n = 1) {
        for (std::uint32_t i = 0; i < n; i++) {
            run(slot);
        }
    }
    float light_target(std::uint32_t n) const {
        return game::GameLight::element(rdram, game::kLightRecords, n).target_brightness();
    }
    float light_level(std::uint32_t n) const { return game::GameLight::element(rdram, game::kLightRecords, n).brightness(); }
};

}  // namespace test
