#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/core_records.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "support/game_fakes.hpp"

// The ground bosses over synthetic RDRAM: the scene recorders (spawns, frees, sounds) plus fakes of
// the message window (fakes.page_after 1 until the message is over), taking control
// (fakes.stop_answer 1: the character is in its waiting pose; not noted), the cameras, random
// numbers (fakes.randoms), the stage's collision tests, the boss's mover, the effect triangles and
// the progress flags. The player is slot 0, the current
// character's object.
namespace test {

inline std::uint8_t g_ground_boss_ground_hits = 1;       // surfaces the collision tests meet
inline std::uint8_t g_ground_boss_floor = 1;
inline std::uint8_t g_ground_boss_wall = 0;               // what the mover meets
inline std::int32_t g_ground_boss_progress = 1;           // 0: the progress flag is set
inline std::int32_t g_ground_boss_triangles = 0;
inline std::int32_t g_ground_boss_follows = 0;

inline void ground_boss_camera(std::uint8_t*, RegisterContext* c) {
    note("boss camera " + number(recomp::bits_float(recomp::arg_u32(c, reg::a2))) + " " +
                            number(recomp::bits_float(recomp::arg_u32(c, reg::a3))));
}
inline void ground_boss_glide(std::uint8_t*, RegisterContext*) { note("glide"); }
inline void ground_boss_glide_prepare(std::uint8_t*, RegisterContext*) { note("glide prepare"); }
inline void ground_boss_follow(std::uint8_t*, RegisterContext*) { g_ground_boss_follows++; }
// Both collision tests: the start plus the displacement is reached, except downward onto a floor.
inline void ground_boss_collision_result(std::uint8_t* rdram, float x, float y, float z, float dx, float dy, float dz) {
    const game::CollisionResult r(rdram, game::kCollisionResult);
    r.set_recorded(g_ground_boss_floor);
    r.set_hits(g_ground_boss_ground_hits);
    r.set_position(0, x + dx);
    r.set_position(1, g_ground_boss_floor != 0 && dy < 0.0f ? y : y + dy);
    r.set_position(2, z + dz);
}
inline void ground_boss_sphere_test(std::uint8_t* rdram, RegisterContext* c) {
    const auto [result, stage, radius, x, y, z, dx, dy, dz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float, float>(rdram, c);
    ground_boss_collision_result(rdram, x, y, z, dx, dy, dz);
}
inline void ground_boss_move_test(std::uint8_t* rdram, RegisterContext* c) {
    const auto [result, stage, x, y, z, dx, dy, dz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, c);
    ground_boss_collision_result(rdram, x, y, z, dx, dy, dz);
}
inline void ground_boss_mover(std::uint8_t* rdram, RegisterContext* c) {
    const game::GameObject o(rdram, recomp::arg_u32(c, reg::a0));
    for (std::uint32_t i = 0; i < 3; i++) {
        o.set_pos(i, o.pos(i) + o.velocity(i));
    }
    game::CollisionResult(rdram, game::kCollisionResult).set_hits(g_ground_boss_wall);
}
// Spawns hand out slots 100 to 199 in turn (fakes.spawn_slots first).
inline void ground_boss_spawn(std::uint8_t* rdram, RegisterContext* c) {
    GameFakes& f = GameFakes::current();
    if (f.next_slot >= 200) {
        f.next_slot = 100;
    }
    GameFakes::fake(Routine::kSpawn)(rdram, c);
}
inline void ground_boss_triangle(std::uint8_t*, RegisterContext*) { g_ground_boss_triangles++; }
inline void ground_boss_shake(std::uint8_t*, RegisterContext*) { note("shake"); }
inline void ground_boss_progress(std::uint8_t*, RegisterContext* c) { recomp::set_result(c, g_ground_boss_progress); }

class GroundBossTest : public SceneTest {
protected:
    GameOverrides boss_callees{{"func_80025FE8", ground_boss_camera},    {"func_80026380", ground_boss_glide},
                               {"func_80025F18", ground_boss_glide_prepare}, {"func_8002646C", ground_boss_follow},
                               {"func_800180F0", ground_boss_sphere_test},   {"func_80016EB8", ground_boss_move_test},
                               {"func_80056894", ground_boss_mover},     {"func_800269EC", ground_boss_triangle},
                               {"func_80005FC4", ground_boss_shake},     {"func_80076FA0", ground_boss_progress},
                               {"func_80023644", ground_boss_spawn}};

    static constexpr std::uint32_t kBoss = 30, kPlayer = 0;

    GroundBossTest() {
        fakes.install({Routine::kConversationStep, Routine::kStopCharacter, Routine::kRandomNumber,
                       Routine::kPlaySoundFollowing});
        fakes.page_after = 1;
        fakes.notes_character_stop = false;
        g_ground_boss_ground_hits = 1;
        g_ground_boss_floor = 1;
        g_ground_boss_wall = 0;
        g_ground_boss_progress = 1;
        g_ground_boss_triangles = 0;
        g_ground_boss_follows = 0;
        set_kind(0, 0, 4);
        set_kind(4, 40, 60);
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(kPlayer);
        const auto p = place(kPlayer, 1, 0.0f, 0.0f, 0.0f);
        p.set_hit_points(10);
    }

    game::GameObject boss() const { return object(kBoss); }
    // The slot of the last spawn.
    std::int32_t last_spawn() const { return fakes.next_slot - 1; }
    game::GameObject player() const { return object(kPlayer); }
    // The boss at a place, facing +z (toward the player when it stands at negative z).
    game::GameObject place_boss(float x, float y, float z, std::int32_t hit_points) const {
        const auto o = place(kBoss, 200, x, y, z);
        o.set_hit_points(hit_points);
        o.set_first_entry(game::GameObject::kNoEntries);
        return o;
    }
    game::GameLight light(std::uint32_t n) const { return game::GameLight::element(rdram, game::kLightRecords, n); }
    std::uint16_t boss_word() const { return game::PlayState(rdram, game::kPlayState).saved_values(0); }
    bool hold_byte() const { return camera().frozen() != 0; }

    void frame(RecompiledFunction* behaviour, std::uint32_t slot = kBoss) { recomp::call<void>(rdram, &ctx, behaviour, slot); }
    // Runs frames until the boss's state is `state` (or its slot is freed or handed over); the
    // number of frames run, or -1 after `limit`.
    int run_until(RecompiledFunction* behaviour, std::int32_t state, int limit) {
        for (int i = 1; i <= limit; i++) {
            frame(behaviour);
            if (boss().state() == state || boss().in_use() == 0) {
                return i;
            }
        }
        return -1;
    }
    bool called(const std::string& what) const {
        for (const auto& c : fakes.notes) {
            if (c == what) return true;
        }
        return false;
    }
    int count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : fakes.notes) {
            if (c.rfind(prefix, 0) == 0) n++;
        }
        return n;
    }
};

}  // namespace test
