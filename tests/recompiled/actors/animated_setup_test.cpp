// The character callback with its step sound and the animated-prop set-up.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/player_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;

// Runs the two set-up callbacks with the player update replaced by a fake, so a test sees when the
// update is called and chooses the animation it leaves behind. The callbacks' effects are read
// from the object's fields and from fakes.notes.
class AnimatedSetupTest : public test::SceneTest {
protected:
    // The player update: records itself and sets the animation the test asks for.
    static inline std::tuple<std::int16_t, std::int16_t, std::int16_t> g_animation{};
    // The lambda captures nothing, so the animation reaches it through the static g_animation. It
    // notes the bank before writing, which shows whether the set-up had already stored it.
    test::GameOverrides update{{"func_80077DF0", [](std::uint8_t* rdram, RegisterContext* c) {
                                    const auto slot = recomp::arg_u32(c, reg::a0);
                                    const auto o = game::GameObject::element(rdram, game::kGameObjects, slot);
                                    test::note("update " + std::to_string(slot) + " bank " +
                                                                  std::to_string(o.anim_bank()));
                                    o.set_anim_id(std::get<0>(g_animation));
                                    o.set_anim_frame(std::get<1>(g_animation));
                                    o.set_anim_countdown(std::get<2>(g_animation));
                                }}};

    // g_animation is static and outlives a test, so it is reset here. Type 7 gets bank 33 and a
    // palette address; that table has four-byte entries, so its entry lies 28 bytes in.
    AnimatedSetupTest() {
        g_animation = {0, 0, 0};
        game::PlayerParams::element(rdram, game::kPlayerParams, 7).set_anim_bank(33);
        recomp::store_u32(rdram, game::kTypePalettes + 4 * 7, 0x80280000);
        recomp::store_s16(rdram, game::kCharacterStepSound, 61);
    }
};

TEST_F(AnimatedSetupTest, TheCharacterIsSetUpAndUpdatedOnItsFirstFrameAndStepsOnFrameTwo) {
    const auto o = place(0, 7, 1.0f, 42.0f, 3.0f);
    o.set_callback(game::address_of::func_8002F174);
    // One frame does both jobs: the set-up fills the fields and the update follows, already seeing
    // bank 33.
    run(0);
    const game::PlayerObject player(rdram, o.address());
    EXPECT_EQ(std::make_tuple(o.state(), o.anim_mode(), o.anim_bank(), o.rotation(0)),
              std::make_tuple(1, std::int16_t{2}, std::int16_t{33}, 270.0f));
    EXPECT_EQ(std::make_tuple(player.form_turn(), player.aim_angle(), player.form_height(), player.form_scale()),
              std::make_tuple(1000.0f, 0.0f, 42.0f, 0.0f));
    EXPECT_EQ(fakes.notes, (Calls{"update 0 bank 33"}));

    struct Step {
        std::tuple<std::int16_t, std::int16_t, std::int16_t> animation;
        bool sound;
    };
    // The values are id, frame and countdown. The step sounds for 0, 2, 0, and the other rows
    // change one value each, so each condition is tested alone.
    const Step steps[] = {{{0, 2, 0}, true}, {{0, 2, 1}, false}, {{0, 3, 0}, false}, {{1, 2, 0}, false}};
    for (const Step& s : steps) {
        fakes.notes.clear();
        g_animation = s.animation;
        run(0);
        Calls expected{"update 0 bank 33"};
        if (s.sound) expected.push_back("sound 61 1");
        EXPECT_EQ(fakes.notes, expected);
    }

    fakes.notes.clear();
    o.set_state(2);  // parked by the player code
    run(0);
    EXPECT_TRUE(fakes.notes.empty());
}

TEST_F(AnimatedSetupTest, ThePropTakesItsTypesBankAndTextureOnce) {
    const auto o = place(40, 7, 0.0f, 0.0f, 0.0f);
    o.set_callback(game::address_of::func_8002F264);
    run(40);
    EXPECT_EQ(std::make_tuple(o.state(), o.anim_mode(), o.anim_id(), o.anim_bank(), o.texture_override()),
              std::make_tuple(1, std::int16_t{2}, std::int16_t{3}, std::int16_t{33}, 0x80280000u));
    // A changed id shows whether the set-up runs again: it would put 3 back.
    o.set_anim_id(5);
    run(40);
    EXPECT_EQ(o.anim_id(), 5);
    EXPECT_TRUE(fakes.notes.empty());
}

}  // namespace
