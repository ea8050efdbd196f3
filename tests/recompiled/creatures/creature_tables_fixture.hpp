#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures_records.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/stages/stage_controller_fixture.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "support/game_fakes.hpp"

// The later creatures' state tables over synthetic RDRAM: the stage-controller fakes (spawns,
// frees, random numbers, messages, progress flags, the push-out) with a flat floor for the stage's
// move tests, positional sounds and camera glides recorded, and the current character (slot 0)
// placed by the test.
namespace test::creature_tables {

// The floor height of the fake stage, and whether a move meets a wall.
inline float g_floor = 0.0f;
inline bool g_wall = false;
// Whether moves through the stage keep the object where it stands horizontally (blocked).
inline bool g_blocked = false;

// Moves by the velocity onto the floor: the collision result's floor byte set when the move ends at
// or below it (placed on it), the surface count when the test says a wall was met.
inline void finish_move(std::uint8_t* rdram, float x, float y, float z) {
    const game::CollisionResult r(rdram, game::kCollisionResult);
    r.set_recorded(y <= g_floor ? 1 : 0);
    r.set_hits(g_wall ? 1 : 0);
    r.set_position(0, x);
    r.set_position(1, y <= g_floor ? g_floor : y);
    r.set_position(2, z);
}
inline void creature_mover(std::uint8_t* rdram, RegisterContext* c) {
    const auto o = game::objects::object_at(rdram, recomp::arg_u32(c, reg::a0), "creature mover");
    if (!o) return;
    const float dx = g_blocked ? 0.0f : o->velocity(0), dz = g_blocked ? 0.0f : o->velocity(2);
    finish_move(rdram, o->pos(0) + dx, o->pos(1) + o->velocity(1), o->pos(2) + dz);
    const game::CollisionResult r(rdram, game::kCollisionResult);
    for (std::uint32_t i = 0; i < 3; i++) o->set_pos(i, r.position(i));
}
inline void creature_move_test(std::uint8_t* rdram, RegisterContext* c) {
    const auto [result, stage, x, y, z, dx, dy, dz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, c);
    (void)result;
    (void)stage;
    finish_move(rdram, x + dx, y + dy, z + dz);
}
inline void creature_glide(std::uint8_t* rdram, RegisterContext* c) {
    const auto [ex, ey, ez, tx, ty, tz, frames] = recomp::args<float, float, float, float, float, float, float>(rdram, c);
    note("glide (" + number(ex) + "," + number(ey) + "," + number(ez) + ") to (" + number(tx) + "," +
                            number(ty) + "," + number(tz) + ") in " + number(frames));
}
inline void creature_glide_step(std::uint8_t*, RegisterContext*) { note("glide step"); }
inline void creature_roam(std::uint8_t*, RegisterContext* c) {
    note("roam " + std::to_string(recomp::arg_s32(c, reg::a0)));
}

class CreatureTest : public StageControllerTest {
protected:
    GameOverrides creature_callees{{"func_80059760", creature_mover},     {"func_80016EB8", creature_move_test},
                                   {"func_80025F18", creature_glide},
                                   {"func_80026380", creature_glide_step}, {"func_80021B90", creature_roam}};

    CreatureTest() {
        fakes.install({Routine::kPlaySoundFollowing});
        g_floor = -10000.0f;
        g_wall = false;
        g_blocked = false;
        for (std::uint32_t slot = 0; slot < 256; slot++) {
            for (std::uint32_t k = 0; k < 7; k++) recomp::store_s16(rdram, game::kContactLists + 14 * slot + 2 * k, -1);
        }
        set_kind(0, 0, 4);  // the characters
        recomp::store_f32(rdram, game::kGravity, 2.0f);
    }

    // A fresh creature of the behaviour in the slot at the position, its model's entries from pool entry
    // 10 on (parts 0 to 5 usable).
    game::GameObject creature(std::uint32_t slot, std::uint32_t behaviour, float x, float y, float z) const {
        const auto o = place(slot, 200, x, y, z);
        o.set_callback(behaviour);
        o.set_first_entry(10);
        o.set_part_count(6);
        o.set_flags(0);
        o.set_state(0);
        o.set_rotation(1, 0.0f);
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, 1.0f);
        for (std::uint32_t i = 0; i < 24; i++) o.set_vars(i, 0);  // as a spawn leaves them
        return o;
    }
    // Runs the creature's callback n times.
    void frames(std::uint32_t slot, int n) {
        for (int i = 0; i < n; i++) run(slot);
    }
    // Runs frames until the state changes (at most limit frames); the frames it took.
    int until_state_changes(std::uint32_t slot, int limit = 2000) {
        const std::int32_t from = object(slot).state();
        for (int i = 1; i <= limit; i++) {
            run(slot);
            if (object(slot).state() != from) return i;
        }
        return -1;
    }
    // The part record k of a creature placed by creature().
    game::DrawEntry part(std::uint32_t k) const { return pool_record(10 + k); }
    static std::vector<std::string> prefixed(const std::vector<std::string>& calls, const std::string& prefix) {
        return matching(calls, prefix);
    }
};

}  // namespace test::creature_tables
