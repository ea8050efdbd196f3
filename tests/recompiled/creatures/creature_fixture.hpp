#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"
#include "recompiled/world_records.hpp"
#include "support/game_fakes.hpp"

namespace test {

// The creatures' callees as recorders: random numbers from the fixture's queue (fakes.randoms), the
// animation starts, positional sounds, the stage collision test (a hit puts the object at
// creature_wall when creature_hits is set, otherwise the test leaves the moved position), the
// collision mover (moves by the velocity) and the motion routine.
inline bool creature_hits = false;
inline float creature_wall[3] = {};
// The last collision test's radius and displacement.
inline float creature_test_radius = 0.0f;
inline float creature_test_move[3] = {};

inline void creature_collision_test(std::uint8_t* rdram, RegisterContext* c) {
    const auto [record, stage, radius, x, y, z, dx, dy, dz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float, float>(rdram, c);
    (void)stage;
    creature_test_radius = radius;
    creature_test_move[0] = dx;
    creature_test_move[1] = dy;
    creature_test_move[2] = dz;
    const game::CollisionResult r(rdram, record);
    r.set_hits(creature_hits ? 1 : 0);
    const float moved[3] = {x + dx, y + dy, z + dz};
    for (std::uint32_t i = 0; i < 3; i++) r.set_position(i, creature_hits ? creature_wall[i] : moved[i]);
}
inline void creature_collision_mover(std::uint8_t* rdram, RegisterContext* c) {
    const auto o = game::GameObject(rdram, recomp::arg_u32(c, reg::a0));
    for (std::uint32_t i = 0; i < 3; i++) o.set_pos(i, o.pos(i) + o.velocity(i));
    note("collision move");
}
inline void creature_motion(std::uint8_t*, RegisterContext* c) {
    note("motion " + std::to_string(static_cast<std::int16_t>(recomp::arg_u32(c, reg::a0))));
}

// Creatures over synthetic RDRAM: the current character (0) is the object in slot 0; kind 0 is
// slots 0..19, kind 4 slots 150..169 and kind 5, 6 slots 100..149; the recorders above replace
// the callees.
class CreatureTest : public SceneTest {
protected:
    GameOverrides creature_callees{{"func_800180F0", creature_collision_test},
                                   {"func_80059760", creature_collision_mover},
                                   {"func_80021B90", creature_motion}};

    CreatureTest() {
        fakes.install({Routine::kRandomNumber, Routine::kSetAnimation, Routine::kPlaySoundFollowing});
        creature_hits = false;
        set_kind(0, 0, 20);
        set_kind(4, 150, 170);
        set_kind(5, 100, 150);
        set_kind(6, 100, 150);
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(0);
    }

    // A creature in the slot with the behaviour, facing +z, touching nothing.
    game::GameObject creature(std::uint32_t slot, std::uint32_t callback, float x, float y, float z) const {
        const auto o = place(slot, 90, x, y, z);
        o.set_callback(callback);
        o.set_child(-1);
        for (std::uint32_t i = 0; i < 7; i++) recomp::store_s16(rdram, game::kContactLists + 14 * slot + 2 * i, -1);
        return o;
    }
    // The character in slot 0, or an object of kind 4 (slot 150).
    game::GameObject character(float x, float y, float z) const { return place(0, 1, x, y, z); }
    game::GameObject projectile(float x, float y, float z) const { return place(150, 300, x, y, z); }

    // Runs the slot's behaviour for n frames.
    void run_frames(std::uint32_t slot, int n) {
        for (int i = 0; i < n; i++) run(slot);
    }
    // Runs frames until the state differs from `state` (at most `limit`); the frames it took.
    int frames_in_state(std::uint32_t slot, std::int32_t state, int limit = 2000) {
        int frames = 0;
        while (object(slot).state() == state && frames < limit) {
            run(slot);
            frames++;
        }
        return frames;
    }
};

}  // namespace test
