// The display scene: lights and camera, the model of the progress byte with its ring, the pause
// before the button, the hand-over to the title, and a progress byte beyond the tables.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/events_records.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"

namespace {
namespace display_scene_test {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kScene = 50;

void fake_backdrop(std::uint8_t*, RegisterContext* c) {
    test::note("backdrop " + std::to_string(recomp::arg_u32(c, reg::a0)));
}

class DisplaySceneTest : public test::SceneTest {
protected:
    test::GameOverrides more{{"func_80089130", fake_backdrop}};

    // Ring entry i gets x factor i - 4 and the scale is 10, so the eight objects run from x -40 to
    // x 30 in steps of 10. Only entry 0 has a type that needs rounding. The scale is stored as a
    // double but the eye z as a float, and the two widths must not be mixed up.
    DisplaySceneTest() {
        actor(kScene, game::address_of::func_8006FD00);
        for (std::uint32_t i = 0; i < 8; i++) {
            const auto r = game::RingRecord::element(rdram, game::kDisplaySceneRing, i);
            r.set_x_factor(static_cast<float>(i) - 4.0f);
            r.set_y_factor(1.0f);
            r.set_type(i == 0 ? 2.9f : 3.0f);
        }
        recomp::store_f64(rdram, game::kDisplaySceneRingScale, 10.0);
        recomp::store_f32(rdram, game::kDisplaySceneEyeZ, 700.0f);
    }
    game::GameObject self() const { return object(kScene); }
    game::PlayState play() const { return game::PlayState(rdram, game::kPlayState); }
};

TEST_F(DisplaySceneTest, ItShowsTheModelOfTheProgressByteAndLeavesForTheTitleAfterThePauseAndAButton) {
    play().set_progress_index(3);
    // Palette words are four bytes each, so progress 3 reads the one at offset 12.
    recomp::store_u32(rdram, game::kTypePalettes + 12, 0xBEEF);
    game::PlayerParams::element(rdram, game::kPlayerParams, 3).set_anim_bank(21);
    run(kScene);
    EXPECT_EQ(self().state(), 1);
    EXPECT_EQ(std::make_tuple(camera().frozen(), camera().eye(2)), std::make_tuple(std::uint8_t{1}, 700.0f));
    run(kScene);
    EXPECT_EQ(self().state(), 1);  // the screen is not dark yet
    fade().set_state(3);
    run(kScene);
    const Calls shown = calls();
    // One backdrop, one model and eight ring objects. The model is spawned first and so takes slot
    // 100, which puts the first ring object in 101.
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown[0], "backdrop 4");
    EXPECT_EQ(shown[1], "spawn-bare 0 3 (32,-35,380)");
    EXPECT_EQ(shown[2], "spawn 1 2 (-40,60,0)");  // 2.9 truncates to 2
    EXPECT_EQ(shown[9], "spawn 1 3 (30,60,0)");
    EXPECT_EQ(std::make_tuple(object(100).texture_override(), object(100).anim_bank(), object(100).callback()),
              std::make_tuple(0xBEEFu, std::int16_t{21}, 0u));
    EXPECT_EQ(object(101).callback(), game::address_of::func_80030ADC);
    EXPECT_EQ(std::make_tuple(fade().direction(), fade().duration()), std::make_tuple(std::uint8_t{1}, 10u));
    fade().set_state(3);  // a fade that ends covered keeps the scene waiting
    run(kScene);
    EXPECT_EQ(self().state(), 2);
    fade().set_state(0);
    run(kScene);
    EXPECT_EQ(calls(), (Calls{"music volume 20000 0", "music 25 0"}));
    // Holding the button from the start must not cut the pause short: 240 frames leave the scene
    // in state 50, and the next one sees the hold and moves to 100.
    input(0).set_hold(12, 5);  // held from before: taken once the pause is over
    for (int i = 0; i < 240; i++) run(kScene);
    EXPECT_EQ(self().state(), 50);
    run(kScene);
    EXPECT_EQ(self().state(), 100);
    fade().set_state(3);
    run(kScene);
    EXPECT_EQ(self().state(), 200);
    EXPECT_EQ(std::make_tuple(state().requested_mode(), state().leave_request(), state().leave_retraces()),
              std::make_tuple(std::int16_t{100}, 1u, 20u));
}

TEST_F(DisplaySceneTest, AProgressByteBeyondTheTablesLeavesTheModelOutWithOneWarning) {
    play().set_progress_index(200);
    // State 1 with a covered screen goes straight to the frame that builds the display. With index
    // 200 the model is dropped before it is spawned, so the first ring object moves up to
    // shown[1], and the scene still goes on to state 2.
    self().set_state(1);
    fade().set_state(3);
    testing::internal::CaptureStderr();
    run(kScene);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("index 200 lies beyond the player-character tables"), std::string::npos) << warning;
    const Calls shown = calls();
    ASSERT_EQ(shown.size(), 9u);  // the backdrop and the ring only
    EXPECT_EQ(shown[1], "spawn 1 2 (-40,60,0)");
    EXPECT_EQ(self().state(), 2);
}

}  // namespace display_scene_test
}  // namespace
