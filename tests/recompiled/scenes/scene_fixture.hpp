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
#include "support/game_fakes.hpp"

namespace test {

// The progress flags that the stage fixtures' fake flag tests report as set.
inline std::set<std::uint32_t> g_set_flags;

using fakes::number;

inline void fake_read_rom(std::uint8_t*, RegisterContext* c) {
    char text[64];
    std::snprintf(text, sizeof text, "rom 0x%X 0x%08X 0x%X", recomp::arg_u32(c, reg::a0), recomp::arg_u32(c, reg::a1),
                  recomp::arg_u32(c, reg::a2));
    note(text);
}
inline void two_args(RegisterContext* c, const char* what) {
    note(std::string(what) + " " + std::to_string(static_cast<std::int16_t>(recomp::arg_u32(c, reg::a0))) +
                            " " + std::to_string(recomp::arg_u32(c, reg::a1) & 0xFF));
}
inline void fake_channel_volume(std::uint8_t*, RegisterContext* c) { two_args(c, "channel volume"); }
inline void fake_channel_mix(std::uint8_t*, RegisterContext* c) { two_args(c, "channel mix"); }
inline void fake_background_set(std::uint8_t*, RegisterContext* c) {
    note("background " + std::to_string(recomp::arg_s32(c, reg::a0)));
}

// Scene functions over synthetic RDRAM: spawns, frees, ROM reads, music and sounds replaced by
// recorders (the fixture's set of the toolkit's fakes, whose spawns hand out slot 100 and up, and
// its own fakes noting into the same list: "spawn 6 401 (0,0,0)", "stop music 0", "sound 232 5",
// "free 12", "rom 0x3FB080 0x801DB800 0x7E0" ...); the input pointer of each character at its own
// hold counters.
class SceneTest : public ObjectTest {
public:
    GameFakes fakes{Routine::kSpawn,     Routine::kSpawnBare,    Routine::kFreeObject,      Routine::kStopMusic,
                    Routine::kFadeOutMusic, Routine::kSetMusicVolume, Routine::kPlayMusic, Routine::kPlaySound,
                    Routine::kStopSound};

protected:
    GameOverrides callees{{"func_800111F0", fake_read_rom},
                          {"func_80009088", fake_channel_volume},
                          {"func_80009014", fake_channel_mix},
                          {"func_8007FFB0", fake_background_set}};
    static constexpr std::uint32_t kInputs = 0x80400000;

    SceneTest() {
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
    // The notes so far, which are cleared.
    std::vector<std::string> calls() { return fakes.take_notes(); }
};

}  // namespace test
