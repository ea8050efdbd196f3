#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/core_records.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"
#include "recompiled/world_records.hpp"
#include "support/game_fakes.hpp"

// The flying and arena bosses, their shots and companions over synthetic RDRAM: the scene
// recorders (spawns, frees, sounds) plus the callees below, which record what they are asked and
// answer as the test says.
namespace test {

// Random numbers handed out in turn (0 once used up); whether the movers and stage tests meet
// the stage; whether the message routine still shows its message; whether the character is in
// its waiting pose; the progress numbers that count as achieved.
inline std::deque<std::uint32_t> g_sky_arena_random;
inline bool g_sky_arena_contact = false;
inline bool g_sky_arena_message_open = false;
inline bool g_sky_arena_pose_ready = true;
inline std::set<std::uint32_t> g_sky_arena_achieved;

inline void sky_arena_note(const std::string& what) { g_scene_calls.push_back(what); }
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
    sky_arena_note("sphere test " + number(radius));
}
inline void sky_arena_stage_test(std::uint8_t* rdram, RegisterContext*) {
    game::CollisionResult(rdram, game::kCollisionResult).set_hits(g_sky_arena_contact ? 1 : 0);
}
inline std::int32_t sky_arena_message() { return g_sky_arena_message_open ? 1 : 0; }
inline void sky_arena_progress(std::uint8_t*, RegisterContext* c) {
    recomp::set_result(c, g_sky_arena_achieved.count(recomp::arg_u32(c, reg::a0)) != 0 ? 0 : 1);
}
inline void sky_arena_light_on(std::uint8_t* rdram, RegisterContext* c) {
    const auto [record, kind, x, y, z, r, g, b] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, c);
    sky_arena_note("light on " + std::to_string(record) + " (" + number(r) + "," + number(g) + "," + number(b) + ")");
    (void)kind, (void)x, (void)y, (void)z;
}
inline void sky_arena_light_off(std::uint8_t*, RegisterContext* c) {
    sky_arena_note("light off " + std::to_string(recomp::arg_u32(c, reg::a0)));
}
inline void sky_arena_place_camera(std::uint8_t* rdram, RegisterContext* c) {
    const auto [player, boss, a, b] = recomp::args<std::uint32_t, std::uint32_t, float, float>(rdram, c);
    sky_arena_note("camera place " + number(a) + " " + number(b));
    (void)player, (void)boss;
}
inline void sky_arena_glide(std::uint8_t*, RegisterContext*) { sky_arena_note("camera glide"); }
inline void sky_arena_follow(std::uint8_t*, RegisterContext*) {}
inline void sky_arena_part(std::uint8_t*, RegisterContext* c) {
    sky_arena_note("part " + std::to_string(recomp::arg_s32(c, reg::a0)) + " " + std::to_string(recomp::arg_u32(c, reg::a1)) + " " +
                   std::to_string(recomp::arg_u32(c, reg::a2)));
}
inline void sky_arena_restore_part(std::uint8_t*, RegisterContext* c) {
    sky_arena_note("restore part " + std::to_string(recomp::arg_s32(c, reg::a0)) + " " +
                   std::to_string(recomp::arg_u32(c, reg::a1)));
}
inline void sky_arena_puff(std::uint8_t*, RegisterContext*) { sky_arena_note("puff"); }
inline void sky_arena_trail(std::uint8_t*, RegisterContext*) { sky_arena_note("trail"); }
inline void sky_arena_fragment(std::uint8_t*, RegisterContext* c) {
    sky_arena_note("fragment " + std::to_string(recomp::arg_u32(c, reg::a1)));
}

class SkyArenaTest : public SceneTest {
protected:
    static constexpr std::uint32_t kPlayer = 0;  // character 0's slot (its record holds 0)
    static constexpr std::uint32_t kBoss = 20;

    GameOverrides sky_arena_callees{
        {"func_80011528", fakes::random_number<&g_sky_arena_random>},       {"func_800545DC", sky_arena_move},
        {"func_80056894", sky_arena_move},         {"func_800180F0", sky_arena_sphere_test},
        {"func_80019F78", sky_arena_stage_test},   {"func_80012D40", fakes::conversation_step<sky_arena_note, sky_arena_message>},
        {"func_80077548", fakes::stop_character<&g_sky_arena_pose_ready>},         {"func_80076FA0", sky_arena_progress},
        {"func_80008E10", fakes::sound_following<sky_arena_note>},     {"func_80022F48", fakes::animation<sky_arena_note>},
        {"func_80022F20", fakes::install<sky_arena_note>},      {"func_80022528", sky_arena_light_on},
        {"func_8002263C", sky_arena_light_off},    {"func_80025FE8", sky_arena_place_camera},
        {"func_80026380", sky_arena_glide},        {"func_8002646C", sky_arena_follow},
        {"func_800242F0", sky_arena_part},         {"func_80024348", sky_arena_restore_part},
        {"func_80068264", sky_arena_puff},         {"func_8006846C", sky_arena_trail}};

    SkyArenaTest() {
        g_sky_arena_random.clear();
        g_sky_arena_contact = false;
        g_sky_arena_message_open = false;
        g_sky_arena_pose_ready = true;
        g_sky_arena_achieved.clear();
        recomp::store_f32(rdram, game::kGravity, 4.0f);
        for (std::uint32_t i = 0; i < 7; i++) {
            recomp::store_s16(rdram, game::kContactLists + 14 * kBoss + 2 * i, -1);
        }
        place(kPlayer, 1, 0.0f, 0.0f, 0.0f).set_hit_points(10);
    }

public:
    game::GameObject player() const { return object(kPlayer); }

protected:
    game::GameObject boss(std::uint32_t callback, std::int32_t state, float x = 0.0f, float y = 0.0f, float z = 500.0f) const {
        const auto o = place(kBoss, 300, x, y, z);
        o.set_callback(callback);
        o.set_state(state);
        o.set_hit_points(20);
        return o;
    }
    // Runs the boss's frame once; the spawn recorder's slots start again from 100 once past 200
    // (long sequences spawn hundreds of effects).
    void tick() {
        if (g_next_free_slot > 200) {
            g_next_free_slot = 100;
        }
        run(kBoss);
    }
    // Runs the boss's frame n times.
    void frames(std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; i++) {
            tick();
        }
    }
    // Runs frames until the state changes (at most limit); the new state.
    std::int32_t until_change(std::uint32_t limit = 2000) {
        const std::int32_t from = object(kBoss).state();
        for (std::uint32_t i = 0; i < limit && object(kBoss).state() == from && object(kBoss).in_use() != 0; i++) {
            tick();
        }
        return object(kBoss).state();
    }
    static std::size_t count(const std::vector<std::string>& calls, const std::string& prefix) {
        return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(),
                                                      [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }
    static bool has(const std::vector<std::string>& calls, const std::string& prefix) { return count(calls, prefix) != 0; }
    void progress_halfword(std::uint16_t v) const { game::PlayState(rdram, game::kPlayState).set_saved_values(0, v); }
    std::uint16_t progress() const { return game::PlayState(rdram, game::kPlayState).saved_values(0); }
};

}  // namespace test
