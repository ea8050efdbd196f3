// The shadow placer over a fake ground test: placing on the ground, the slope angles, the
// scale by height, the hidden shadow without ground and the shadow that outlives its parent.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "object_fixture.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"

namespace {

using game::GameObject;

// Runs the shadow placer on one shadow, slot 200, linked to one parent, slot 30, and checks where
// the shadow ends up, how it is turned and scaled, and whether it is hidden. The ground test and
// two angle routines are replaced by plain functions that take their answers from file-level
// variables and record their inputs there. Those variables outlive a test, so the fixture's
// constructor resets them. A test alters the parent or the ground, calls place_shadow and reads
// the shadow's fields.
constexpr std::uint32_t kParent = 30, kShadow = 200, kParentType = 70;

bool ground_hit = true;
float ground_height = 10.0f, normal_y = 1.0f;
std::vector<float> casts, tangents;

// The fourth argument arrives as raw float bits in a3 and is the height the cast starts from. The
// answer goes into the collision record in memory, not into a result register.
void fake_ground(std::uint8_t* rdram, RegisterContext* c) {
    casts.push_back(recomp::bits_float(recomp::arg_u32(c, reg::a3)));
    const game::GroundHit hit(rdram, game::kCollisionResult);
    hit.set_hit(ground_hit ? 1 : 0);
    hit.set_height(ground_height);
    hit.set_normal(0, 0.0f);
    hit.set_normal(1, normal_y);
    hit.set_normal(2, 0.0f);
}
void fake_arctangent(std::uint8_t*, RegisterContext* c) {
    tangents.push_back(c->f[12].fl);
    recomp::set_result(c, std::atan(c->f[12].fl));
}
// A constant fraction of a turn: the placer's result for y becomes -0.25 × 360 / 2 = -45.
void fake_vector_angle(std::uint8_t*, RegisterContext* c) { recomp::set_result(c, 0.25f); }

class ShadowTest : public test::ObjectTest {
protected:
    test::GameOverrides fakes{{"func_8001B734", fake_ground}, {"func_8000AE70", fake_arctangent}, {"func_8000B038", fake_vector_angle}};
    GameObject parent = place(kParent, kParentType, 1.0f, 40.0f, 2.0f);
    GameObject shadow = place(kShadow, game::types::kShadow, 0.0f, 0.0f, 0.0f);

    ShadowTest() {
        ground_hit = true;
        ground_height = 10.0f;
        normal_y = 1.0f;
        casts.clear();
        tangents.clear();
        // The parent stands at x 1, so the positions differ. Were they equal, the placer would
        // skip the ground cast.
        parent.set_previous_pos(0, 0.0f);  // it moved
        parent.set_scale(0, 2.0f);
        parent.set_child(static_cast<std::int16_t>(kShadow));
        // The link runs both ways: the parent's child names the shadow, and the shadow's word 0
        // names the parent.
        shadow.set_vars(0, kParent);
        shadow.set_child(-1);
        shadow.set_first_entry(GameObject::kNoEntries);
        game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, kParentType).set_shadow_factor(0.5f);
        for (std::uint32_t i = 0; i < 4; i++) {
            // Only the first factor differs, so the 1.5 can be recognised in the z rotation while
            // the factors of 2.0 there cancel out.
            recomp::store_f64(rdram, game::kShadowSlopeFactors + 8 * i, i == 0 ? 1.5 : 2.0);
        }
    }
    void place_shadow() { recomp::call<void>(rdram, &ctx, func_80028D80, kShadow); }
};

TEST_F(ShadowTest, ShadowSitsOnTheGroundAndShrinksWithHeight) {
    place_shadow();
    // The cast starts 5 units above the parent's height of 40.
    EXPECT_EQ(casts, std::vector<float>{45.0f});
    // x and z come from the parent; y is the ground height 10 plus 0.5, which lifts the shadow off
    // the surface.
    EXPECT_EQ(std::make_tuple(shadow.pos(0), shadow.pos(1), shadow.pos(2)), std::make_tuple(1.0f, 10.5f, 2.0f));
    ASSERT_EQ(tangents.size(), 1u);
    EXPECT_TRUE(std::isinf(tangents[0]) && tangents[0] > 0);  // level ground
    // z = -(1.5 - atan(inf)) × 2 / 2; y = -0.25 × 360 / 2.
    EXPECT_FLOAT_EQ(shadow.rotation(2), static_cast<float>(-(1.5 - static_cast<double>(std::atan(INFINITY)))));
    EXPECT_EQ(shadow.rotation(1), -45.0f);
    // (300 - 29.5) / 300 × 0.5 × 2
    EXPECT_FLOAT_EQ(shadow.scale(0), 270.5f / 300.0f);
    EXPECT_EQ(shadow.scale(0), shadow.scale(2));
    EXPECT_EQ(shadow.flags() & game::objects::kHidden, 0u);
}

TEST_F(ShadowTest, StillParentKeepsTheShadowButItsScaleFollows) {
    place_shadow();
    parent.set_previous_pos(0, parent.pos(0));
    parent.set_previous_pos(1, parent.pos(1));
    parent.set_previous_pos(2, parent.pos(2));
    parent.set_pos(1, 310.5f);  // standing still at another height: only the scale follows
    parent.set_previous_pos(1, 310.5f);
    // A new cast would move the shadow to 99.5; the unchanged 10.5 shows that none was made.
    ground_height = 99.0f;
    place_shadow();
    EXPECT_EQ(casts.size(), 1u);
    EXPECT_EQ(shadow.pos(1), 10.5f);
    EXPECT_EQ(shadow.scale(0), 0.0f);  // 300 units above
    parent.set_pos(1, 0.5f);
    parent.set_previous_pos(1, 0.5f);
    place_shadow();
    // The parent is 10 units under the shadow, so the scale is (300 + 10) / 300, about 1.03:
    // nothing caps it at 1.
    EXPECT_GT(shadow.scale(0), 1.0f);  // below its shadow: above the factor × scale
}

TEST_F(ShadowTest, NoGroundHidesTheShadowOnItsParent) {
    ground_hit = false;
    place_shadow();
    EXPECT_NE(shadow.flags() & game::objects::kHidden, 0u);
    EXPECT_EQ(std::make_tuple(shadow.pos(0), shadow.pos(1), shadow.pos(2)), std::make_tuple(1.0f, 40.0f, 2.0f));
    ground_hit = true;
    // The hidden flag is not permanent: the next placement that finds ground clears it.
    place_shadow();
    EXPECT_EQ(shadow.flags() & game::objects::kHidden, 0u);
}

TEST_F(ShadowTest, ShadowFreesItselfOnceItsParentIsGone) {
    parent.set_in_use(0);
    place_shadow();
    EXPECT_EQ(shadow.in_use(), 0);
    EXPECT_EQ(shadow.flags(), game::objects::kReleased);
    // The check on the parent comes before the ground test, so no cast is made for an orphan.
    EXPECT_TRUE(casts.empty());
}

}  // namespace
