#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/player_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"
#include "recompiled/stages_records.hpp"
#include "support/game_fakes.hpp"

namespace test {

// The progress flags that read as set are g_set_flags (scene_fixture.hpp).
inline std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

inline void fake_free_group(std::uint8_t* rdram, RegisterContext* c) {
    const auto group = static_cast<std::int16_t>(recomp::arg_u32(c, reg::a0) & 0xFFFF);
    note("free group " + std::to_string(group));
    for (std::uint32_t slot = 0; slot < 256; slot++) {
        const auto o = game::GameObject::element(rdram, game::kGameObjects, slot);
        if (o.in_use() != 0 && static_cast<std::int16_t>(o.group()) == group) {
            o.set_in_use(0);
        }
    }
}
inline void fake_flag_test(std::uint8_t*, RegisterContext* c) {
    recomp::set_result(c, g_set_flags.count(recomp::arg_u32(c, reg::a0)) != 0 ? 0 : 1);
}
inline void fake_suspend(std::uint8_t*, RegisterContext*) { note("suspend"); }
inline void fake_resume(std::uint8_t*, RegisterContext*) { note("resume"); }
inline void fake_open_panel(std::uint8_t*, RegisterContext* c) {
    note("panel " + std::to_string(recomp::arg_u32(c, reg::a0)) + " " + std::to_string(recomp::arg_u32(c, reg::a1)));
}
inline void fake_close_panel(std::uint8_t*, RegisterContext*) { note("close panel"); }
inline void fake_placement_list(std::uint8_t*, RegisterContext* c) { note("list " + hex(recomp::arg_u32(c, reg::a0))); }
inline void fake_puff(std::uint8_t*, RegisterContext* c) {
    note("puff " + hex(recomp::arg_u32(c, reg::a0)) + " " + number(recomp::bits_float(recomp::arg_u32(c, reg::a1))) + " " +
           number(recomp::bits_float(recomp::arg_u32(c, reg::a2))));
}

// Set pieces over synthetic RDRAM: the scene recorders, the callees above replaced, and the
// current character 0 in slot 0 standing at a place of the test's choosing. Taking over the
// character fails (fakes.stop_answer 0) and the message routine answers 1 (fakes.page_after: the
// message runs) unless a test says otherwise.
class SetPieceTest : public SceneTest {
protected:
    static constexpr std::uint32_t kCharacter = 0;

    GameOverrides set_piece_callees{{"func_800240CC", fake_free_group},     {"func_80076FA0", fake_flag_test},
                                    {"func_80038F4C", fake_suspend},        {"func_80038FA8", fake_resume},
                                    {"func_800894B8", fake_open_panel},     {"func_80089A4C", fake_close_panel},
                                    {"func_80023468", fake_placement_list}};

    SetPieceTest() {
        fakes.install({Routine::kStopCharacter, Routine::kConversationStep, Routine::kPlaySoundFollowing});
        fakes.stop_answer = 0;
        fakes.page_after = 1;
        g_set_flags.clear();
        game::PlayState(rdram, game::kPlayState).set_current_character(0);
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(kCharacter);
        character_at(0.0f, 0.0f, 0.0f);
        surface(0xFFFF);
    }

    game::GameObject character_at(float x, float y, float z) const { return place(kCharacter, 1, x, y, z); }
    void surface(std::uint16_t code) const { game::PlayerPlayState(rdram, game::kPlayState).set_surface(code); }
    void part(std::uint16_t n) const { recomp::store_u16(rdram, game::kActivePartNumber, n); }
    game::AreaState element(std::uint32_t n) const { return game::AreaState::element(rdram, game::kAreaStates, n); }
    game::GameLight light(std::uint32_t n) const { return game::GameLight::element(rdram, game::kLightRecords, n); }

    // A controller object in a slot with its behaviour.
    game::GameObject controller(std::uint32_t slot, std::uint32_t callback, float x = 0.0f, float y = 0.0f, float z = 0.0f) const {
        const auto o = place(slot, 450, x, y, z);
        o.set_callback(callback);
        return o;
    }
    // Runs the behaviour in the slot n times.
    void frames(std::uint32_t slot, int n) {
        for (int i = 0; i < n; i++) run(slot);
    }
    // The calls of one frame.
    std::vector<std::string> frame_calls(std::uint32_t slot) {
        calls();
        run(slot);
        return calls();
    }
};

}  // namespace test
