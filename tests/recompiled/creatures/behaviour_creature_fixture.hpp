#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"
#include "recompiled/world_records.hpp"
#include "support/game_fakes.hpp"

namespace test {

// The stage the creatures' collision fakes stand for: each test (sphere, move, segment, probe)
// reaches start + displacement unless a test sets `reached`, and reports the floor and contact
// bytes and the surface given here.
struct CreatureStage {
    bool floor = false;
    std::uint8_t hits = 0;
    bool use_reached = false;
    float reached[3] = {0, 0, 0};
    float surface_height = 0.0f;
    float normal[3] = {0.0f, 1.0f, 0.0f};
    std::vector<std::string> tests;  // "sphere 13 (x,y,z)+(dx,dy,dz)", "move ...", "segment ...", "probe (x,y,z) reach"
};
inline CreatureStage g_creature_stage;

inline std::string creature_point(float x, float y, float z) {
    return "(" + number(x) + "," + number(y) + "," + number(z) + ")";
}

inline void creature_fill_result(std::uint8_t* rdram, float x, float y, float z, float dx, float dy, float dz) {
    const game::CollisionResult r(rdram, game::kCollisionResult);
    const CreatureStage& s = g_creature_stage;
    r.set_recorded(s.floor ? 1 : 0);
    r.set_hits(s.hits);
    r.set_position(0, s.use_reached ? s.reached[0] : x + dx);
    r.set_position(1, s.use_reached ? s.reached[1] : y + dy);
    r.set_position(2, s.use_reached ? s.reached[2] : z + dz);
    for (std::uint32_t i = 0; i < 3; i++) r.set_normal(i, s.normal[i]);
}

inline void creature_fake_sphere(std::uint8_t* rdram, RegisterContext* c) {
    const auto [result, stage, radius, x, y, z, dx, dy, dz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float, float>(rdram, c);
    g_creature_stage.tests.push_back("sphere " + number(radius) + " " + creature_point(x, y, z) + "+" +
                                     creature_point(dx, dy, dz));
    creature_fill_result(rdram, x, y, z, dx, dy, dz);
}
inline void creature_fake_sweep(std::uint8_t* rdram, RegisterContext* c, const char* what) {
    const auto [result, stage, x, y, z, dx, dy, dz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, c);
    g_creature_stage.tests.push_back(std::string(what) + " " + creature_point(x, y, z) + "+" + creature_point(dx, dy, dz));
    creature_fill_result(rdram, x, y, z, dx, dy, dz);
}
inline void creature_fake_move_test(std::uint8_t* rdram, RegisterContext* c) { creature_fake_sweep(rdram, c, "move"); }
inline void creature_fake_segment(std::uint8_t* rdram, RegisterContext* c) { creature_fake_sweep(rdram, c, "segment"); }
inline void creature_fake_probe(std::uint8_t* rdram, RegisterContext* c) {
    const auto [result, stage, x, y, z, reach] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float>(rdram, c);
    g_creature_stage.tests.push_back("probe " + creature_point(x, y, z) + " " + number(reach));
    creature_fill_result(rdram, x, y, z, 0.0f, 0.0f, 0.0f);
    game::CollisionResult(rdram, game::kCollisionResult).set_position(1, g_creature_stage.surface_height);
}
inline void creature_fake_puff(std::uint8_t* rdram, RegisterContext* c) {
    const auto [source, spread, height, unused1, unused2, rise] =
        recomp::args<std::uint32_t, float, float, float, float, float>(rdram, c);
    const std::uint32_t slot = (source - game::kGameObjects) / game::GameObject::kSize;
    note("puff " + std::to_string(slot) + " " + number(spread) + " " + number(height) + " " + number(rise));
}

// The creatures over synthetic RDRAM: the scene recorders (spawns, frees, sounds), the stage
// tests and the puff spawner replaced by fakes of their own, random numbers from fakes.randoms; the current
// character is character 0 in slot 0 (kind 0 is slots 0 to 3), placed at `player_at`; the fall
// acceleration is 1.0 and the degrees-to-radians doubles are pi and 180.
class BehaviourCreatureTest : public SceneTest {
protected:
    GameOverrides creature_callees{{"func_800180F0", creature_fake_sphere}, {"func_80016EB8", creature_fake_move_test},
                                   {"func_80019F78", creature_fake_segment}, {"func_8001B734", creature_fake_probe},
                                   {"func_8006846C", creature_fake_puff}};

    BehaviourCreatureTest() {
        g_creature_stage = CreatureStage{};
        fakes.install({Routine::kRandomNumber, Routine::kPlaySoundFollowing});
        set_kind(0, 0, 4);
        set_kind(2, 40, 60);
        set_kind(5, 60, 100);
        set_kind(6, 100, 220);
        for (std::uint32_t slot = 0; slot < 256; slot++) {
            for (std::uint32_t k = 0; k < 7; k++) recomp::store_s16(rdram, game::kContactLists + 14 * slot + 2 * k, -1);
        }
        game::PlayState(rdram, game::kPlayState).set_current_character(0);
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(0);
        recomp::store_f32(rdram, game::kGravity, 1.0f);
    }

    // The current character, in use at the point.
    game::GameObject player_at(float x, float y, float z) const { return place(0, 1, x, y, z); }
    // A creature of the type with the behaviour, in use at the point.
    game::GameObject creature(std::uint32_t slot, std::uint32_t callback, float x, float y, float z) const {
        const auto o = place(slot, 200, x, y, z);
        o.set_callback(callback);
        return o;
    }
    // The stage tests reach this point from now on.
    static void reach(float x, float y, float z) {
        g_creature_stage.use_reached = true;
        g_creature_stage.reached[0] = x;
        g_creature_stage.reached[1] = y;
        g_creature_stage.reached[2] = z;
    }
    void touch(std::uint32_t slot, std::uint32_t entry, std::int16_t other) const {
        recomp::store_s16(rdram, game::kContactLists + 14 * slot + 2 * entry, other);
    }
    // Runs the slot's behaviour until it is in the state; the number of frames (at most limit).
    int until_state(std::uint32_t slot, std::int32_t state, int limit = 1000) {
        int n = 0;
        while (object(slot).state() != state && n < limit) {
            run(slot);
            n++;
        }
        return n;
    }
    // Runs the slot's behaviour n times.
    void frames(std::uint32_t slot, int n) {
        for (int i = 0; i < n; i++) run(slot);
    }
    std::vector<std::string> stage_tests() {
        auto out = g_creature_stage.tests;
        g_creature_stage.tests.clear();
        return out;
    }
};

}  // namespace test
