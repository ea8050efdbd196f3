#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/core_records.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/creatures/boss_fixture.hpp"
#include "recompiled/scenes_records.hpp"
#include "recompiled/world_records.hpp"
#include "support/game_fakes.hpp"

// The final boss, its ending orb, the exit beam and the stage controllers over synthetic RDRAM:
// the scene recorders (spawns, frees, sounds, music) plus the callees below, which record what
// they are asked ("turn 16", "light on 1 at (0,50,250) (255,255,255)", "bolt (-250,50,500) 1") and
// answer as the test says. The object routines that only compute (placing on a circle, colours,
// scales, velocity and moves by it, headings, distances) run for real.
namespace test {

// The progress flags that are set; what the search for the nearest object of a kind answers.
inline std::set<std::uint32_t> g_final_boss_flags;
inline std::int32_t g_final_boss_nearest = -1;

inline std::string final_boss_point(float x, float y, float z) { return "(" + number(x) + "," + number(y) + "," + number(z) + ")"; }

// The mover with the stage's push-out: position += velocity, no stage met.
inline void final_boss_mover(std::uint8_t* rdram, RegisterContext* c) {
    const game::GameObject o(rdram, recomp::arg_u32(c, reg::a0));
    for (std::uint32_t i = 0; i < 3; i++) {
        o.set_pos(i, o.pos(i) + o.velocity(i));
    }
    note("mover");
}
inline void final_boss_turn(std::uint8_t* rdram, RegisterContext* c) {
    const auto [self, target, k] = recomp::args<std::uint32_t, std::uint32_t, float>(rdram, c);
    note("turn " + number(k));
    (void)self, (void)target;
}
inline void final_boss_progress(std::uint8_t*, RegisterContext* c) {
    recomp::set_result(c, g_final_boss_flags.count(recomp::arg_u32(c, reg::a0)) != 0 ? 0 : 1);
}
inline void final_boss_light_on(std::uint8_t* rdram, RegisterContext* c) {
    const auto [record, kind, x, y, z, r, g, b] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, c);
    note("light on " + std::to_string(record) + " at " + final_boss_point(x, y, z) + " " + final_boss_point(r, g, b));
    (void)kind;
}
inline void final_boss_light_off(std::uint8_t*, RegisterContext* c) { note("light off " + std::to_string(recomp::arg_u32(c, reg::a0))); }
inline void final_boss_follow(std::uint8_t*, RegisterContext* c) {
    note("follow " + std::to_string(recomp::arg_s32(c, reg::a0)) + " " + std::to_string(recomp::arg_s32(c, reg::a1)));
}
inline void final_boss_part_frame(std::uint8_t*, RegisterContext* c) {
    note("part frame " + std::to_string(recomp::arg_s32(c, reg::a0)) + " " + std::to_string(recomp::arg_u32(c, reg::a1)) +
                    " " + std::to_string(recomp::arg_u32(c, reg::a2)));
}
inline void final_boss_nearest(std::uint8_t* rdram, RegisterContext* c) {
    const auto [kind, asker, within] = recomp::args<std::uint32_t, std::uint32_t, float>(rdram, c);
    note("nearest " + std::to_string(kind) + " within " + number(within));
    (void)asker;
    recomp::set_result(c, g_final_boss_nearest);
}
inline void final_boss_bolt(std::uint8_t* rdram, RegisterContext* c) {
    const auto [x, y, z, ex, ey, ez, jitter, c1, c2, c3] =
        recomp::args<float, float, float, float, float, float, std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, c);
    char colours[40];
    std::snprintf(colours, sizeof colours, " 0x%08X 0x%08X 0x%08X", c1, c2, c3);
    note("bolt " + final_boss_point(x, y, z) + " to " + final_boss_point(ex, ey, ez) + " " + std::to_string(jitter) + colours);
}
inline void final_boss_channel_setting(std::uint8_t*, RegisterContext* c) {
    note("channel " + std::to_string(recomp::arg_u32(c, reg::a1)) + " " + number(c->f[12].fl));
}
inline void final_boss_placements(std::uint8_t*, RegisterContext* c) {
    char text[32];
    std::snprintf(text, sizeof text, "placements 0x%08X", recomp::arg_u32(c, reg::a0));
    note(text);
}

// The boss fixture's set of fakes also answers random numbers (fakes.randoms), the message routine
// (fakes.page_after 1 while the message shows) and the character's stop (fakes.stop_answer:
// whether the character can be posed), and records animations and installs.
class FinalBossTest : public BossTest {
protected:
    GameOverrides final_boss_callees{
        {"func_80056894", final_boss_mover},      {"func_80025454", final_boss_turn},
        {"func_80076FA0", final_boss_progress},
        {"func_80022528", final_boss_light_on},   {"func_8002263C", final_boss_light_off},
        {"func_8002646C", final_boss_follow},     {"func_800242F0", final_boss_part_frame},
        {"func_80024CA0", final_boss_nearest},    {"func_80027014", final_boss_bolt},
        {"func_8000903C", final_boss_channel_setting}, {"func_80023468", final_boss_placements}};

    FinalBossTest() {
        fakes.install({Routine::kRandomNumber, Routine::kConversationStep, Routine::kStopCharacter, Routine::kSetAnimation,
                       Routine::kSetBehaviour});
        g_final_boss_flags.clear();
        g_final_boss_nearest = -1;
        const std::pair<std::uint32_t, double> doubles[] = {
            {game::kFinalBossSideStartDamping, 0.5}, {game::kFinalBossSideDamping, 0.5},
            {game::kFinalBossFrontStartDamping, 0.5}, {game::kFinalBossFrontDamping, 0.5},
            {game::kFinalBossEvadeStartDamping, 0.5}, {game::kFinalBossEvadeDamping, 0.5},
            {game::kFinalBossChargeAcceleration, 0.125}, {game::kFinalBossChargeBrake, 0.5},
            {game::kFinalBossLungeBrake, 0.5},       {game::kFinalBossRingStep, 22.5},
            {game::kFinalBossSecondRingStep, 22.5},  {game::kFinalBossKeepsakeRise, 0.5},
            {game::kFinalBossKeepsakeDecay, 0.5},    {game::kFinalBossGemThreshold, 1.0},
            {game::kFinalBossGemRise, 0.5},          {game::kFinalBossGemRetreat, 0.25},
            {game::kFinalBossGemDecay, 0.5},         {game::kFinalBossMessagePan, 1.0},
            {game::kFinalBossFadePan, 0.5},          {game::kFinalBossFlashPan, 0.25},
            {game::kFinalBossSignalPan, 2.0},        {game::kFinalBossFadeRise, 0.5},
            {game::kFinalBossLastRise, 0.25},        {game::kEndingOrbGrowthDecay, 0.5},
            {game::kEndingOrbPulse, 0.25},           {game::kEndingOrbShrink, 0.5}};
        for (const auto& [address, value] : doubles) {
            recomp::store_f64(rdram, address, value);
        }
        const std::pair<std::uint32_t, float> floats[] = {
            {game::kFinalBossFollowEase, 0.125f},   {game::kFinalBossArenaEase, 0.5f},  {game::kFinalBossFirstGemScale, 0.02f},
            {game::kFinalBossSecondGemScale, 0.03f}, {game::kEndingOrbStartScale, 0.01f}, {game::kEndingOrbFirstGrowth, 0.5f},
            {game::kBlockLoaderObjectZ, 321.0f}};
        for (const auto& [address, value] : floats) {
            recomp::store_f32(rdram, address, value);
        }
        for (std::uint32_t i = 0; i < 8; i++) {
            recomp::store_f32(rdram, game::kFinalBossPointsX + 4 * i, 100.0f + 10.0f * static_cast<float>(i));
            recomp::store_f32(rdram, game::kFinalBossPointsY + 4 * i, -49.0f);
            recomp::store_f32(rdram, game::kFinalBossPointsZ + 4 * i, 600.0f);
        }
        place(kPlayer, 1, 0.0f, -49.0f, 0.0f).set_hit_points(10);
    }

    game::FinalBoss words() const { return game::FinalBoss(rdram, object(kBoss).address()); }

    // The boss in a state with its words cleared at (0, -49, 300), its hit points seen; the pattern
    // on a step outside the table so that no attack starts unless a test asks for one. The fake
    // spawns hand out slot 100 and up again, cleared.
    game::GameObject fresh(std::int32_t state, std::int32_t hit_points = 200) {
        for (const std::uint32_t slot : {kBoss, 100u, 101u, 102u, 103u, 104u}) {
            for (std::uint32_t offset = 0; offset < game::GameObject::kSize; offset += 4) {
                recomp::store_u32(rdram, game::kGameObjects + slot * game::GameObject::kSize + offset, 0);
            }
        }
        fakes.next_slot = 100;
        const auto o = place(kBoss, 300, 0.0f, -49.0f, 300.0f);
        o.set_callback(game::address_of::func_8005AF10);
        o.set_state(state);
        o.set_hit_points(hit_points);
        const auto w = words();
        w.set_seen_hit_points(hit_points);
        w.set_pattern_step(50);
        w.set_camera_mode(6);
        return o;
    }

    // The first call that starts with the prefix ("" when none).
    static std::string first(const std::vector<std::string>& calls, const std::string& prefix) {
        for (const auto& s : calls) {
            if (s.rfind(prefix, 0) == 0) {
                return s;
            }
        }
        return "";
    }
    game::GameLight light(std::uint32_t n) const { return game::GameLight::element(rdram, game::kLightRecords, n); }
    game::SceneCamera scene_camera() const { return game::SceneCamera(rdram, game::kSceneCamera); }
    std::uint16_t progress() const { return game::PlayState(rdram, game::kPlayState).saved_values(0); }
    void set_progress(std::uint16_t v) const { game::PlayState(rdram, game::kPlayState).set_saved_values(0, v); }
};

}  // namespace test
