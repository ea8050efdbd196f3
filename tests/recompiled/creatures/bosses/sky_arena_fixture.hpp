#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/core_records.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/creatures/boss_fixture.hpp"
#include "recompiled/world_records.hpp"
#include "support/game_fakes.hpp"

// The flying and arena bosses, their shots and companions over synthetic RDRAM: the scene
// recorders (spawns, frees, sounds) plus the callees below, which record what they are asked and
// answer as the test says.
namespace test {

// Whether the movers and stage tests meet the stage; the progress numbers that count as achieved.
inline bool g_sky_arena_contact = false;
inline std::set<std::uint32_t> g_sky_arena_achieved;

inline float sky_arena_f(RegisterContext* c, int r) { return recomp::bits_float(recomp::arg_u32(c, r)); }

// The movers: position += velocity, the stage met as the test says.
inline void sky_arena_move(std::uint8_t* rdram, RegisterContext* c) {
    const game::GameObject o(rdram, recomp::arg_u32(c, reg::a0));
    for (std::uint32_t i = 0; i < 3; i++) {
        o.set_pos(i, o.pos(i) + o.velocity(i));
    }
    game::CollisionResult(rdram, game::kCollisionResult).set_hits(g_sky_arena_contact ? 1 : 0);
}
// The sphere test: the reached place is the place plus the velocity.
inline void sky_arena_sphere_test(std::uint8_t* rdram, RegisterContext* c) {
    const auto [result, stage, radius, x, y, z, vx, vy, vz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float, float>(rdram, c);
    const game::CollisionResult r(rdram, result);
    r.set_position(0, x + vx);
    r.set_position(1, y + vy);
    r.set_position(2, z + vz);
    r.set_hits(g_sky_arena_contact ? 1 : 0);
    note("sphere test " + number(radius));
}
inline void sky_arena_stage_test(std::uint8_t* rdram, RegisterContext*) {
    game::CollisionResult(rdram, game::kCollisionResult).set_hits(g_sky_arena_contact ? 1 : 0);
}
inline void sky_arena_progress(std::uint8_t*, RegisterContext* c) {
    recomp::set_result(c, g_sky_arena_achieved.count(recomp::arg_u32(c, reg::a0)) != 0 ? 0 : 1);
}
inline void sky_arena_light_on(std::uint8_t* rdram, RegisterContext* c) {
    const auto [record, kind, x, y, z, r, g, b] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, c);
    note("light on " + std::to_string(record) + " (" + number(r) + "," + number(g) + "," + number(b) + ")");
    (void)kind, (void)x, (void)y, (void)z;
}
inline void sky_arena_light_off(std::uint8_t*, RegisterContext* c) {
    note("light off " + std::to_string(recomp::arg_u32(c, reg::a0)));
}
inline void sky_arena_place_camera(std::uint8_t* rdram, RegisterContext* c) {
    const auto [player, boss, a, b] = recomp::args<std::uint32_t, std::uint32_t, float, float>(rdram, c);
    note("camera place " + number(a) + " " + number(b));
    (void)player, (void)boss;
}
inline void sky_arena_glide(std::uint8_t*, RegisterContext*) { note("camera glide"); }
inline void sky_arena_follow(std::uint8_t*, RegisterContext*) {}
inline void sky_arena_part(std::uint8_t*, RegisterContext* c) {
    note("part " + std::to_string(recomp::arg_s32(c, reg::a0)) + " " + std::to_string(recomp::arg_u32(c, reg::a1)) + " " +
                   std::to_string(recomp::arg_u32(c, reg::a2)));
}
inline void sky_arena_restore_part(std::uint8_t*, RegisterContext* c) {
    note("restore part " + std::to_string(recomp::arg_s32(c, reg::a0)) + " " +
                   std::to_string(recomp::arg_u32(c, reg::a1)));
}
inline void sky_arena_puff(std::uint8_t*, RegisterContext*) { note("puff"); }
inline void sky_arena_trail(std::uint8_t*, RegisterContext*) { note("trail"); }
inline void sky_arena_fragment(std::uint8_t*, RegisterContext* c) {
    note("fragment " + std::to_string(recomp::arg_u32(c, reg::a1)));
}

// The boss fixture's set of fakes also answers random numbers (fakes.randoms), the message
// routine (fakes.page_after 1 while the message shows) and the character's stop (fakes.stop_answer,
// not noted: whether the character is in its waiting pose), and records animations and installs.
class SkyArenaTest : public BossTest {
protected:
    GameOverrides sky_arena_callees{
        {"func_800545DC", sky_arena_move},         {"func_80056894", sky_arena_move},
        {"func_800180F0", sky_arena_sphere_test},  {"func_80019F78", sky_arena_stage_test},
        {"func_80076FA0", sky_arena_progress},     {"func_80022528", sky_arena_light_on},
        {"func_8002263C", sky_arena_light_off},    {"func_80025FE8", sky_arena_place_camera},
        {"func_80026380", sky_arena_glide},        {"func_8002646C", sky_arena_follow},
        {"func_800242F0", sky_arena_part},         {"func_80024348", sky_arena_restore_part},
        {"func_80068264", sky_arena_puff},         {"func_8006846C", sky_arena_trail}};

    SkyArenaTest() {
        fakes.install({Routine::kRandomNumber, Routine::kConversationStep, Routine::kStopCharacter,
                       Routine::kPlaySoundFollowing, Routine::kSetAnimation, Routine::kSetBehaviour});
        fakes.notes_character_stop = false;
        g_sky_arena_contact = false;
        g_sky_arena_achieved.clear();
        recomp::store_f32(rdram, game::kGravity, 4.0f);
        for (std::uint32_t i = 0; i < 7; i++) {
            recomp::store_s16(rdram, game::kContactLists + 14 * kBoss + 2 * i, -1);
        }
        place(kPlayer, 1, 0.0f, 0.0f, 0.0f).set_hit_points(10);
    }

    game::GameObject boss(std::uint32_t callback, std::int32_t state, float x = 0.0f, float y = 0.0f, float z = 500.0f) const {
        const auto o = place(kBoss, 300, x, y, z);
        o.set_callback(callback);
        o.set_state(state);
        o.set_hit_points(20);
        return o;
    }
    void progress_halfword(std::uint16_t v) const { game::PlayState(rdram, game::kPlayState).set_saved_values(0, v); }
    std::uint16_t progress() const { return game::PlayState(rdram, game::kPlayState).saved_values(0); }
};

}  // namespace test
