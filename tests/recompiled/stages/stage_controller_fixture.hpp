#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/scenes/scene_fixture.hpp"
#include "recompiled/stages_records.hpp"
#include "support/game_fakes.hpp"

namespace test {

// The progress flags the fake flag test reports as set are g_set_flags (scene_fixture.hpp).

inline void controller_flag_test(std::uint8_t*, RegisterContext* c) {
    recomp::set_result(c, g_set_flags.count(recomp::arg_u32(c, reg::a0)) != 0 ? 0 : 1);
}
inline void controller_free_group(std::uint8_t*, RegisterContext* c) {
    note("free group " + std::to_string(static_cast<std::int16_t>(recomp::arg_u32(c, reg::a0))));
}
inline void controller_placement_list(std::uint8_t*, RegisterContext* c) {
    char text[32];
    std::snprintf(text, sizeof text, "list 0x%08X", recomp::arg_u32(c, reg::a0));
    note(text);
}
inline void named(RegisterContext*, const char* what) { note(what); }
inline void fake_panel_open(std::uint8_t*, RegisterContext* c) {
    note("panel " + std::to_string(recomp::arg_s32(c, reg::a0)) + " " + std::to_string(recomp::arg_s32(c, reg::a1)));
}
inline void fake_panel_close(std::uint8_t*, RegisterContext* c) { named(c, "panel closed"); }
inline void fake_keep_out(std::uint8_t*, RegisterContext* c) {
    note("keep out " + std::to_string(recomp::arg_s32(c, reg::a0)));
}
inline void controller_puff(std::uint8_t*, RegisterContext* c) { named(c, "puff"); }
inline void fake_collision_move(std::uint8_t*, RegisterContext* c) { named(c, "collision move"); }
inline void fake_nothing(std::uint8_t*, RegisterContext*) {}

// Stage controllers over synthetic RDRAM: the scene fakes, plus fake progress flags, random
// numbers (fakes.randoms), group frees, placement lists, message steps (answering fakes.pages, then
// 0), the dialogue panel and the callees built elsewhere; the current character is character 0 in
// slot 0.
class StageControllerTest : public SceneTest {
protected:
    static constexpr std::uint32_t kCharacterSlot = 0;
    GameOverrides stage_callees{{"func_80076FA0", controller_flag_test},      {"func_800240CC", controller_free_group},
                                {"func_80023468", controller_placement_list}, {"func_800894B8", fake_panel_open},
                                {"func_80089A4C", fake_panel_close},          {"func_80039FDC", fake_keep_out},
                                {"func_8006846C", controller_puff},           {"func_80059760", fake_collision_move},
                                {"func_80077164", fake_nothing}};

    StageControllerTest() {
        fakes.install({Routine::kRandomNumber, Routine::kConversationStep});
        g_set_flags.clear();
        game::PlayState(rdram, game::kPlayState).set_current_character(0);
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(kCharacterSlot);
        place(kCharacterSlot, 1, 0.0f, 0.0f, 0.0f);
    }

    game::GameObject character() const { return object(kCharacterSlot); }
    // The recorded calls that start with the prefix.
    static std::vector<std::string> matching(const std::vector<std::string>& calls, const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& c : calls) {
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        }
        return out;
    }
    // The same of the calls recorded since the last look (which are then forgotten).
    std::vector<std::string> matching_prefix(const std::string& prefix) { return matching(calls(), prefix); }
    // Calls the game function by name with a0 (a slot or an object address).
    void call(const char* name, std::uint32_t a0) {
        RecompiledFunction* fn = game_function_named(name);
        ASSERT_NE(fn, nullptr) << name;
        recomp::call<void>(rdram, &ctx, fn, a0);
    }
};

}  // namespace test
