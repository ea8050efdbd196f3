// The owner-bound strike, the burst centre and the burst sparks.
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"

namespace {

constexpr std::uint32_t kOwner = 0, kVictim = 50;

// Each test binds an object in slot 40 to the owner, runs that slot's behaviour one frame at a
// time and reads the result from the records in RDRAM. Contacts are staged by hand through touch()
// and stay until overwritten, so one call stands for contact on every later frame.
class OwnerBoundStrikesTest : public test::SceneTest {
protected:
    OwnerBoundStrikesTest() {
        constexpr double kPi = 3.14159265358979323846;
        // Both behaviours read a pair of doubles, pi and then 180 eight bytes on, to turn degrees
        // into radians.
        for (const std::uint32_t factors : {game::kStrikeAngleFactors, game::kBurstSparkAngleFactors}) {
            recomp::store_f64(rdram, factors, kPi);
            recomp::store_f64(rdram, factors + 8, 180.0);
        }
        // -1 marks an empty contact entry. Zero would not do, since 0 is a real slot number, here
        // the owner's.
        for (std::uint32_t i = 0; i < game::kContactLists.count(); i++) recomp::store_s16(rdram, game::kContactLists + 2 * i, -1);
        recomp::store_f64(rdram, game::kBurstCentreGrowth, 2.0);
        recomp::store_f64(rdram, game::kBurstCentreShrink, 0.5);
        recomp::store_f64(rdram, game::kBurstSparkGrowth, 1.0);
        recomp::store_f64(rdram, game::kBurstSparkRise, 0.25);
        place(kOwner, 0, 10.0f, 20.0f, 30.0f);
        place(kVictim, 210, 0.0f, 0.0f, 0.0f).set_hit_points(1000);
    }

    // First entry 20 is what lets a test find the object's contact size in pool_record(20). The
    // scales start at 1 so that growth can be read straight off the result.
    game::GameObject bound(std::uint32_t slot, std::uint32_t callback, float yaw) const {
        const auto o = place(slot, 70, 0.0f, 0.0f, 0.0f);
        o.set_callback(callback);
        o.set_rotation(1, yaw);
        o.set_first_entry(20);
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, 1.0f);
        words(o).set_owner(kOwner);
        return o;
    }
    game::OwnerBoundWords words(const game::GameObject& o) const { return game::OwnerBoundWords(rdram, o.address()); }
    // A slot's list takes 14 bytes, seven 16-bit entries, and this fills the third one.
    void touch(std::uint32_t slot, std::int16_t by) const { recomp::store_s16(rdram, game::kContactLists + 14 * slot + 4, by); }
    game::GameObject owner() const { return object(kOwner); }
    game::GameObject victim() const { return object(kVictim); }
    // Counts the freeing frame too. The cap of 500 ends the loop when a behaviour never frees its
    // slot.
    int frames_lived(std::uint32_t slot) {
        int frames = 0;
        while (object(slot).in_use() == 1 && frames < 500) {
            run(slot);
            frames++;
        }
        return frames;
    }
};

TEST_F(OwnerBoundStrikesTest, TheStrikeRidesAboveItsOwnerDriftingOutAlongItsFirstHeading) {
    const auto o = bound(40, game::address_of::func_8002E5F0, 90.0f);
    run(40);
    // 49 frames left after one run means a life of 50 frames, which the last check of this test
    // confirms.
    EXPECT_EQ(std::make_tuple(pool_record(20).contact_size(0), o.scale(0), o.state(), words(o).frames_left()),
              std::make_tuple(60.0f, 2.0f, 1, 49));
    EXPECT_NEAR(o.pos(0), 10.5f, 1e-5);
    EXPECT_EQ(o.pos(1), 35.0f);
    o.set_rotation(1, 0.0f);  // only the first frame's heading counts
    owner().set_pos(0, 100.0f);
    owner().set_pos(1, 0.0f);
    run(40);
    // The drift grows by 0.5 a frame and is added to the owner's current place: 100 + 2 x 0.5 =
    // 101. Had the new heading 0 been used, the second step would have gone to z instead.
    EXPECT_NEAR(o.pos(0), 101.0f, 1e-5);
    EXPECT_NEAR(o.pos(2), 30.0f, 1e-5);
    EXPECT_EQ(o.pos(1), 15.0f);
    EXPECT_EQ(2 + frames_lived(40), 50);
}

TEST_F(OwnerBoundStrikesTest, TheStrikeDamagesEachFrameOfContactUnlessImmune) {
    const auto o = bound(40, game::address_of::func_8002E5F0, 0.0f);
    touch(40, kVictim);
    run(40);
    run(40);
    EXPECT_EQ(victim().hit_points(), 1000 - 50);
    // Bit 0x10 shields from the strike and 0x20 does not, so the next two frames take 0 and then
    // 25 hit points.
    victim().set_immunity(0x10);
    run(40);
    EXPECT_EQ(victim().hit_points(), 950);
    victim().set_immunity(0x20);
    run(40);
    EXPECT_EQ(victim().hit_points(), 925);
    EXPECT_EQ(o.in_use(), 1);
}

TEST_F(OwnerBoundStrikesTest, TheBurstCentreGrowsHoldsAndShrinksOnItsOwnerDamagingByOne) {
    const auto o = bound(40, game::address_of::func_8002EA24, 0.0f);
    touch(40, kVictim);
    std::vector<std::tuple<int, float>> phases;
    int frames = 0;
    while (o.in_use() == 1 && frames < 200) {
        run(40);
        frames++;
        // Samples the last frame of each phase: 12 frames of growth, 40 of holding and 25 of
        // shrinking add up to 77.
        if (frames == 12 || frames == 52 || frames == 77) phases.emplace_back(o.state(), o.scale(0));
        if (frames == 30) owner().set_pos(2, -5.0f);
    }
    EXPECT_EQ(frames, 77);
    // Twelve doublings from 1 give 4096, and 25 halvings divide by 33554432. Powers of two are
    // exact in a float, so plain equality works here.
    EXPECT_EQ(phases, (std::vector<std::tuple<int, float>>{{2, 4096.0f}, {3, 4096.0f}, {3, 4096.0f / 33554432.0f}}));
    EXPECT_EQ(std::make_tuple(o.pos(0), o.pos(1), o.pos(2)), std::make_tuple(10.0f, 20.0f, -5.0f));
    EXPECT_EQ(victim().hit_points(), 1000 - 77);  // the fake free leaves the contact in place
}

TEST_F(OwnerBoundStrikesTest, ASparkSpiralsOutFadingInAndOutAndDoesNotMoveWhenFreed) {
    const auto o = bound(40, game::address_of::func_8002E7F8, 0.0f);
    words(o).set_angle(90.0f);
    touch(40, kVictim);
    run(40);
    EXPECT_EQ(std::make_tuple(o.colour(3), words(o).radius(), words(o).height()), std::make_tuple(56, 1.5f, 8.25f));
    EXPECT_NEAR(o.pos(0), 11.5f, 1e-5);
    EXPECT_NEAR(o.pos(2), 30.0f, 1e-5);
    EXPECT_EQ(o.pos(1), 28.25f);
    std::vector<int> alphas;
    int frames = 1;
    float last_x = 0.0f;
    while (o.in_use() == 1 && frames < 200) {
        // Taken before each run, so after the loop it holds the place from just before the freeing
        // frame, which still changes the alpha but not the position.
        last_x = o.pos(0);
        run(40);
        frames++;
        if (frames == 20 || frames == 21) alphas.push_back(o.colour(3));
    }
    EXPECT_EQ(frames, 80);
    // Alpha rises by 10 a frame, 56 + 19 x 10 = 246 on frame 20, then falls by 4: 246 - 60 x 4 = 6
    // on frame 80.
    EXPECT_EQ(alphas, (std::vector<int>{246, 242}));
    EXPECT_EQ(std::make_tuple(o.colour(3), o.pos(0)), std::make_tuple(6, last_x));
    EXPECT_EQ(victim().hit_points(), 1000);  // sparks do no damage
}

}  // namespace
