// The player attack objects: the stage-10 shot's life, frames and climb on the cone, its end at a
// stage surface or an object it damages; the spin attack's one turn around its owner.
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/player/form_fixture.hpp"

namespace {
namespace attack_objects_test {

using namespace test::forms;
using game::FormEffect;

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kShot = 40, kEnemy = 30;

struct Damage {
    std::int32_t target;
    std::uint32_t amount, mask;
};
std::vector<Damage>& damages() {
    static std::vector<Damage> list;
    return list;
}
void damage(std::uint8_t*, RegisterContext* c) {
    damages().push_back({static_cast<std::int32_t>(c->r[4]), static_cast<std::uint32_t>(c->r[5]), static_cast<std::uint32_t>(c->r[6])});
}
std::vector<std::uint32_t>& frames() {
    static std::vector<std::uint32_t> list;
    return list;
}
void part_frame(std::uint8_t*, RegisterContext* c) { frames().push_back(static_cast<std::uint32_t>(c->r[6])); }
std::uint8_t crossings = 0;
void probe(std::uint8_t* rdram, RegisterContext* c) { game::CollisionResult(rdram, static_cast<std::uint32_t>(c->r[4])).set_hits(crossings); }

class AttackObjectTest : public FormTest {
protected:
    const game::GameObject shot = place(kShot, 394, 0.0f, 100.0f, 0.0f);
    test::GameOverrides callees{{"func_80030D0C", damage}, {"func_800242F0", part_frame}, {"func_80019F78", probe}};

    AttackObjectTest() : FormTest(6) {
        fakes.install({test::Routine::kFreeObject});
        damages().clear();
        frames().clear();
        crossings = 0;
        for (const std::uint32_t pair : {game::kShotRadians, game::kSpinAttackRadians}) {
            recomp::store_f64(rdram, pair, kPi);
            recomp::store_f64(rdram, pair + 8, 180.0);
        }
        recomp::store_f32(rdram, game::kShotCone, 0.0f);
        recomp::store_f32(rdram, game::kShotCone + 4, 0.5f);
        shot.set_colour(3, 1);
        shot.set_first_entry(game::GameObject::kNoEntries);
        for (std::uint32_t c = 0; c < 7; c++) touch(kShot, c, -1);
    }
    void shot_frame() { recomp::call<void>(rdram, &ctx, func_80078BA0, kShot); }
    void spin_frame() { recomp::call<void>(rdram, &ctx, func_80078DB0, kShot); }
};

TEST_F(AttackObjectTest, ShotClimbsTheConeFadingAndCyclingItsFrames) {
    FormEffect(rdram, shot.address()).set_circle_heading(90.0f);
    shot_frame();
    EXPECT_EQ(std::make_tuple(shot.state(), FormEffect(rdram, shot.address()).life(), shot.velocity(1), shot.colour(3)),
              std::make_tuple(1, 79, 8.0f, std::uint8_t{255}));  // the alpha wraps below 0
    // One step puts it on the cone 10 outside the form's circle: radius (108 × 0.5) + 610 at 90 degrees.
    EXPECT_FLOAT_EQ(shot.pos(0), 664.0f);
    EXPECT_NEAR(shot.pos(2), 0.0f, 1e-3);
    EXPECT_EQ(shot.pos(1), 108.0f);
    shot_frame();
    shot_frame();
    shot_frame();
    EXPECT_EQ(frames(), (std::vector<std::uint32_t>{44, 45, 43, 44}));

    // The last frame of its life hands it to the stage's end behaviour without a move.
    FormEffect(rdram, shot.address()).set_life(1);
    const float y = shot.pos(1);
    shot_frame();
    EXPECT_EQ(std::make_tuple(shot.callback(), shot.state(), shot.pos(1)), std::make_tuple(game::address_of::func_8002CDE0, 0, y));
}

TEST_F(AttackObjectTest, ShotEndsAtTheStageOrOnAnObjectItDamages) {
    crossings = 1;
    shot_frame();
    EXPECT_EQ(std::make_tuple(shot.callback(), shot.pos(1)), std::make_tuple(game::address_of::func_8002CDE0, 100.0f));

    // A touch on the frame its life runs out still deals the damage and frees it.
    shot.set_state(1);
    FormEffect(rdram, shot.address()).set_life(1);
    touch(kShot, 2, kEnemy);
    shot_frame();
    ASSERT_EQ(damages().size(), 1u);
    EXPECT_EQ(std::make_tuple(damages()[0].target, damages()[0].amount, damages()[0].mask, calls()),
              std::make_tuple(std::int32_t{kEnemy}, 1u, 2u, std::vector<std::string>{"free " + std::to_string(kShot)}));
}

TEST_F(AttackObjectTest, SpinAttackMakesOneTurnAroundItsOwner) {
    const auto owner = place(kSlot, 6, 100.0f, 50.0f, 0.0f);
    FormEffect(rdram, shot.address()).set_owner(kSlot);
    shot.set_rotation(1, 90.0f);  // facing +x: it starts behind, at -x
    spin_frame();
    EXPECT_EQ(std::make_tuple(FormEffect(rdram, shot.address()).start_angle(), shot.pos(1)), std::make_tuple(270.0f, 60.0f));
    EXPECT_FLOAT_EQ(shot.pos(0), 50.0f);
    shot.set_rotation(1, 0.0f);  // later turns of the owner do not matter
    owner.set_pos(2, 30.0f);     // its moves do
    touch(kShot, 2, kEnemy);
    spin_frame();
    EXPECT_NEAR(shot.pos(2), 30.0f + 50.0f * std::cos(280.0 * kPi / 180.0), 1e-3);
    EXPECT_EQ(damages().size(), 1u);  // the touching object is damaged, and the spin goes on
    touch(kShot, 2, -1);
    int turn_frames = 1;  // the frame above swept the first 10 degrees
    while (calls().empty() && turn_frames < 100) {
        spin_frame();
        turn_frames++;
    }
    EXPECT_EQ(turn_frames, 36);  // freed on the frame the sweep reaches 360
    EXPECT_EQ(FormEffect(rdram, shot.address()).swept_angle(), 360.0f);
}

}  // namespace attack_objects_test
}  // namespace
