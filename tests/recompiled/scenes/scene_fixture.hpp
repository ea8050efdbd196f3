#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/core_records.hpp"
#include "recompiled/game_tables.hpp"
#include "recompiled/objects/object_fixture.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/scenes_records.hpp"

namespace test {

// What the scene functions asked of their callees, in order: "spawn 6 401 (0,0,0)", "stop music 0",
// "sound 232 5", "free 12" ...
inline std::vector<std::string> g_scene_calls;
inline void note_scene_call(const std::string& text) { g_scene_calls.push_back(text); }
// The slots the fake spawns hand out in turn (-1: the kind is full); once used up, slot 100 and up.
inline std::vector<std::int32_t> g_spawn_slots;
inline std::int32_t g_next_free_slot = 100;
// The progress flags that the stage fixtures' fake flag tests report as set.
inline std::set<std::uint32_t> g_set_flags;

inline std::string number(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

inline void record_spawn(std::uint8_t* rdram, RegisterContext* c, const char* what) {
    const auto [kind, type, x, y, z, rx, ry, rz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, c);
    std::int32_t slot = g_next_free_slot++;
    if (!g_spawn_slots.empty()) {
        slot = g_spawn_slots.front();
        g_spawn_slots.erase(g_spawn_slots.begin());
        g_next_free_slot--;
    }
    g_scene_calls.push_back(std::string(what) + " " + std::to_string(kind) + " " + std::to_string(type) + " (" +
                            number(x) + "," + number(y) + "," + number(z) + ")" +
                            (rx != 0.0f || ry != 0.0f || rz != 0.0f
                                 ? " rot (" + number(rx) + "," + number(ry) + "," + number(rz) + ")"
                                 : ""));
    if (slot >= 0) {
        const auto o = game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
        o.set_in_use(1);
        o.set_type(static_cast<std::uint16_t>(type));
        o.set_pos(0, x);
        o.set_pos(1, y);
        o.set_pos(2, z);
        o.set_rotation(0, rx);
        o.set_rotation(1, ry);
        o.set_rotation(2, rz);
    }
    recomp::set_result(c, slot);
}

inline void fake_spawn(std::uint8_t* rdram, RegisterContext* c) { record_spawn(rdram, c, "spawn"); }
inline void fake_spawn_bare(std::uint8_t* rdram, RegisterContext* c) { record_spawn(rdram, c, "spawn-bare"); }
inline void fake_free(std::uint8_t* rdram, RegisterContext* c) {
    const auto slot = static_cast<std::int16_t>(recomp::arg_u32(c, reg::a0) & 0xFFFF);
    g_scene_calls.push_back("free " + std::to_string(slot));
    if (slot >= 0 && slot < 256) {
        game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot)).set_in_use(0);
    }
}
inline void fake_read_rom(std::uint8_t*, RegisterContext* c) {
    char text[64];
    std::snprintf(text, sizeof text, "rom 0x%X 0x%08X 0x%X", recomp::arg_u32(c, reg::a0), recomp::arg_u32(c, reg::a1),
                  recomp::arg_u32(c, reg::a2));
    g_scene_calls.emplace_back(text);
}
inline void two_args(RegisterContext* c, const char* what) {
    g_scene_calls.push_back(std::string(what) + " " + std::to_string(static_cast<std::int16_t>(recomp::arg_u32(c, reg::a0))) +
                            " " + std::to_string(recomp::arg_u32(c, reg::a1) & 0xFF));
}
inline void fake_stop_music(std::uint8_t*, RegisterContext* c) {
    g_scene_calls.push_back("stop music " + std::to_string(recomp::arg_u32(c, reg::a0)));
}
inline void fake_fade_music(std::uint8_t*, RegisterContext* c) { two_args(c, "fade music"); }
inline void fake_music_volume(std::uint8_t*, RegisterContext* c) { two_args(c, "music volume"); }
inline void fake_play_music(std::uint8_t*, RegisterContext* c) { two_args(c, "music"); }
inline void fake_sound(std::uint8_t*, RegisterContext* c) { two_args(c, "sound"); }
inline void fake_channel_volume(std::uint8_t*, RegisterContext* c) { two_args(c, "channel volume"); }
inline void fake_channel_mix(std::uint8_t*, RegisterContext* c) { two_args(c, "channel mix"); }
inline void fake_stop_channel(std::uint8_t*, RegisterContext* c) {
    g_scene_calls.push_back("stop channel " + std::to_string(recomp::arg_u32(c, reg::a0)));
}
inline void fake_background_set(std::uint8_t*, RegisterContext* c) {
    g_scene_calls.push_back("background " + std::to_string(recomp::arg_s32(c, reg::a0)));
}

// Scene functions over synthetic RDRAM: spawns, frees, ROM reads, music and sounds replaced by
// recorders; the input pointer of each character at its own hold counters.
class SceneTest : public ObjectTest {
protected:
    GameOverrides callees{{"func_80023644", fake_spawn},        {"func_80023498", fake_spawn_bare},
                          {"func_80023FCC", fake_free},         {"func_800111F0", fake_read_rom},
                          {"func_80007648", fake_stop_music},   {"func_80007520", fake_fade_music},
                          {"func_800076E4", fake_music_volume}, {"func_800073C0", fake_play_music},
                          {"func_80008C6C", fake_sound},        {"func_80009088", fake_channel_volume},
                          {"func_80009014", fake_channel_mix},  {"func_800090B0", fake_stop_channel},
                          {"func_8007FFB0", fake_background_set}};
    static constexpr std::uint32_t kInputs = 0x80400000;

    SceneTest() {
        g_scene_calls.clear();
        g_spawn_slots.clear();
        g_next_free_slot = 100;
        for (std::uint32_t c = 0; c < 4; c++) {
            game::PlayState(rdram, game::kPlayState).set_hold_counters(c, input(c).hold_address(0));
        }
        recomp::store_f64(rdram, game::kAngleWrapLimit, 360.0);
    }

    game::PlayerInput input(std::uint32_t character) const {
        return game::PlayerInput::element(rdram, kInputs, character);
    }
    game::ScreenFade fade() const { return game::ScreenFade(rdram, game::kScreenFade); }
    game::GameState state() const { return game::GameState(rdram, game::kGameState); }
    game::SceneActorVars vars() const { return game::SceneActorVars(rdram, game::kSceneActorVars); }
    game::CameraState camera() const { return game::CameraState(rdram, game::kCameraState); }

    // Runs the behaviour in the slot's callback once.
    void run(std::uint32_t slot) {
        char name[16];
        std::snprintf(name, sizeof name, "func_%08X", object(slot).callback());
        RecompiledFunction* behaviour = game_function_named(name);
        ASSERT_NE(behaviour, nullptr) << name;
        recomp::call<void>(rdram, &ctx, behaviour, slot);
    }
    // The scene actor in a slot with a scene function.
    game::GameObject actor(std::uint32_t slot, std::uint32_t callback) const {
        const auto o = place(slot, 484, 0.0f, 0.0f, 0.0f);
        o.set_callback(callback);
        return o;
    }
    std::vector<std::string> calls() {
        auto out = g_scene_calls;
        g_scene_calls.clear();
        return out;
    }
};

}  // namespace test
