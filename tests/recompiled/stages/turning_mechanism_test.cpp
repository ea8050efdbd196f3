// The turning mechanism and the ring spawner.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/shared/damaged_angles.hpp"
#include "recompiled/stages/set_piece_fixture.hpp"

namespace {
namespace turning_mechanism_test {

using Calls = std::vector<std::string>;
// Both slots go into the expected strings or reads: the sounds end in "at 30", and ring() looks at
// slot 31.
constexpr std::uint32_t kMechanism = 30, kSpawner = 31;
constexpr double kPi = 3.14159265358979323846;

// The mechanism is checked through the poses and display lists of its model parts, the ring
// spawner through its counters and the objects it leaves in the pool. Both run on emulated memory,
// so the constants, the script and the model records they read have to be written by the test
// first.
class TurningMechanismTest : public test::SetPieceTest {
protected:
    TurningMechanismTest() {
        // Two doubles, pi and 180, lie side by side for turning degrees into radians. Without them
        // the ring positions below could not come out.
        recomp::store_f64(rdram, game::kRingRadians, kPi);
        recomp::store_f64(rdram, game::kRingRadians + 8, 180.0);
        character_at(5000.0f, 0.0f, 0.0f);
    }
    // The mechanism with a model of four parts at pool records 10 to 13.
    game::GameObject mechanism(std::int32_t variant) {
        // The same slot is used for both variants, so the state and the part layout are written
        // again on each call. First entry 10 with four parts gives the records that pose() and
        // part_frame() read.
        const auto o = controller(kMechanism, game::address_of::func_80068F14);
        o.set_state(0);
        o.set_first_entry(10);
        o.set_part_count(4);
        o.set_root_count(0);
        game::TurningMechanism(rdram, o.address()).set_variant(variant);
        return o;
    }
    float pose(std::uint32_t part) const { return pool_record(10 + part).anim_rotation(0); }
    std::uint16_t part_frame(std::uint32_t part) const { return pool_record(10 + part).display_list(); }

    game::RingSpawnEntry entry(std::uint32_t i) const {
        return game::RingSpawnEntry::element(rdram, game::kRingSpawnScript, i);
    }
    // The view is built from the slot on each call, so it stays right after controller() sets up
    // the slot again.
    game::RingSpawner ring() const { return game::RingSpawner(rdram, object(kSpawner).address()); }
};

TEST_F(TurningMechanismTest, BothVariantsTurnOverThreeHundredFramesOnceTheCharacterComesNear) {
    struct Case {
        std::int32_t variant;
        std::int16_t render_mode;
        std::vector<std::uint32_t> hidden_parts;
        Calls start, end;
    };
    // Variant 0 turns silently and hides two parts; variant 1 hides one part and has a sound at
    // the start and another at the end.
    const Case cases[] = {
        {0, 1, {2, 3}, {}, {}},
        {1, 15, {1}, {"sound 235 5 at 30"}, {"sound 99 5 at 30"}},
    };
    for (const Case& c : cases) {
        const auto o = mechanism(c.variant);
        // 7 is an arbitrary list number: a hidden part changes to 0xFFFF, and the others have to
        // keep the 7.
        for (std::uint32_t p = 0; p < 4; p++) pool_record(10 + p).set_display_list(7);
        // High enough but 5000 away. The next position is near but too low, so the two conditions
        // are refused one at a time before both hold.
        character_at(5000.0f, 100.0f, 0.0f);
        run(kMechanism);
        EXPECT_EQ(std::make_tuple(pose(1), pose(2), o.render_mode(), o.default_render_mode()),
                  std::make_tuple(300.0f, 253.0f, c.render_mode, c.render_mode));
        for (std::uint32_t p = 1; p < 4; p++) {
            const bool hidden = std::find(c.hidden_parts.begin(), c.hidden_parts.end(), p) != c.hidden_parts.end();
            EXPECT_EQ(part_frame(p), hidden ? 0xFFFF : 7) << p;
        }
        EXPECT_TRUE(frame_calls(kMechanism).empty());
        character_at(1000.0f, 40.0f, 0.0f);  // near, but not above 40
        EXPECT_TRUE(frame_calls(kMechanism).empty());
        character_at(1000.0f, 41.0f, 0.0f);
        EXPECT_EQ(frame_calls(kMechanism), c.start);
        character_at(9000.0f, 0.0f, 0.0f);  // the turn runs on wherever the character goes
        run(kMechanism);
        EXPECT_EQ(game::TurningMechanism(rdram, o.address()).countdown(), 300.0f);
        // The countdown reads 300 here. After 299 more frames the state is still 3, and the frame
        // after them leaves it.
        for (int frame = 0; frame < 299; frame++) run(kMechanism);
        EXPECT_EQ(o.state(), 3);
        run(kMechanism);  // the last turning frame: t = 1
        EXPECT_EQ(o.state(), 4);
        // The last turning frame stands at 299/300 of the way. Part 1 goes from 300 towards 360,
        // and 300 + 59.8 is 359.8; part 2 goes from 253 towards 225, and 253 - 27.9067 is
        // 225.0933.
        EXPECT_FLOAT_EQ(pose(1), 359.8f);
        EXPECT_NEAR(pose(2), 225.0933f, 1e-3f);
        EXPECT_EQ(frame_calls(kMechanism), c.end);
        // The closing frame sets the exact end poses, with 360 written as 0, and plays the end
        // sound if the variant has one.
        EXPECT_EQ(std::make_tuple(o.state(), pose(1), pose(2)), std::make_tuple(5, 0.0f, 225.0f));
        EXPECT_TRUE(frame_calls(kMechanism).empty());
    }
}

TEST_F(TurningMechanismTest, TheRingSpawnerPlacesItsScriptAroundTheCharacter) {
    controller(kSpawner, game::address_of::func_80069880);
    const auto c = character_at(0.0f, 50.0f, 0.0f);
    // The aim angle is added to each script angle: 90 + 300 is 390 and wraps to 30, while 0 + 300
    // stays 300.
    game::PlayerObject(rdram, c.address()).set_aim_angle(300.0f);
    struct Entry {
        std::int16_t frame;
        std::uint16_t kind, type;
        float angle, radius, height;
    };
    // Frames 2 and 3 spawn; the next entry repeats frame 3, so the script stops there.
    const Entry script[] = {{2, 2, 300, 90.0f, 100.0f, 10.0f}, {3, 5, 301, 0.0f, 50.0f, -5.0f}, {3, 2, 302, 0.0f, 0.0f, 0.0f}};
    for (std::uint32_t i = 0; i < 3; i++) {
        const auto e = entry(i);
        e.set_frame(script[i].frame);
        e.set_kind(script[i].kind);
        e.set_type(script[i].type);
        e.set_angle(script[i].angle);
        e.set_radius(script[i].radius);
        e.set_height(script[i].height);
        e.set_behaviour(game::address_of::func_8002CB3C);
        // The first word is negative to show that the parameters are carried over with their sign.
        for (std::uint32_t k = 0; k < 4; k++) e.set_words(k, static_cast<std::int16_t>(k == 0 ? -2 : k));
    }
    run(kSpawner);  // state 0: only the state
    EXPECT_EQ(std::make_pair(ring().frames(), ring().next_entry()), std::make_pair(0, 0));
    std::vector<Calls> seen;
    // The frame counter starts at 0, so entries for frames 2 and 3 appear as the third and fourth
    // lists. One entry is handled in a frame; when the third is looked at the counter is already
    // 4, its frame 3 has passed, and next_entry stays at 2.
    for (int frame = 0; frame < 6; frame++) seen.push_back(frame_calls(kSpawner));
    EXPECT_EQ(seen, (std::vector<Calls>{{}, {}, {"spawn-bare 2 300 (0,0,0)"}, {"spawn-bare 5 301 (0,0,0)"}, {}, {}}));
    EXPECT_EQ(std::make_pair(ring().frames(), ring().next_entry()), std::make_pair(6, 2));
    const auto first = object(100);
    const game::RingMember m(rdram, first.address());
    // Of the four bits in the mask, 0x40000, 0x400 and 0x200 have to be set and 0x800 clear.
    EXPECT_EQ(first.flags() & 0x40E00u, 0x40600u);
    EXPECT_EQ(first.callback(), game::address_of::func_8002CB3C);
    // The height is the character's y of 50 plus the script's 10. Angle and radius are kept in the
    // object beside the position worked out from them.
    EXPECT_EQ(std::make_tuple(m.angle(), m.radius(), m.height(), m.drift()), std::make_tuple(30.0f, 100.0f, 60.0f, 0.0f));
    EXPECT_NEAR(first.pos(0), 50.0f, 1e-3f);  // 100 x sin 30
    EXPECT_NEAR(first.pos(2), 86.6025f, 1e-3f);
    EXPECT_EQ(first.pos(1), 60.0f);
    EXPECT_EQ(std::make_tuple(m.parameters(0), m.parameters(1), m.parameters(3)), std::make_tuple(-2, 1, 3));
    EXPECT_EQ(game::RingMember(rdram, object(101).address()).angle(), 300.0f);

    // A failed spawn still uses up its entry; a frame above 32767 never comes.
    controller(kSpawner, game::address_of::func_80069880).set_state(1);
    ring().set_frames(0);
    ring().set_next_entry(0);
    entry(0).set_frame(0);
    // The bit pattern 0x8000 is -32768 as a signed frame. 40000 runs take the counter past 32768,
    // so an unsigned comparison would have matched on the way.
    entry(1).set_frame(static_cast<std::int16_t>(0x8000));
    fakes.spawn_slots = {-1};
    run(kSpawner);
    EXPECT_EQ(ring().next_entry(), 1);
    for (int i = 0; i < 40000; i++) run(kSpawner);
    EXPECT_EQ(ring().next_entry(), 1);

    // A damaged next-entry word whose entry lies past the console's memory: idle, reported once.
    ring().set_next_entry(0x4000000);
    // Kept to show that the counter goes on by one for each of the two idle frames while the
    // next-entry word stays as it is.
    const std::int32_t frames = ring().frames();
    ::testing::internal::CaptureStderr();
    run(kSpawner);
    run(kSpawner);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::make_pair(ring().frames(), ring().next_entry()), std::make_pair(frames + 2, 0x4000000));
    EXPECT_NE(reported.find("func_80069880: the script entry lies outside the game's memory"), std::string::npos) << reported;
}

TEST_F(TurningMechanismTest, ADamagedScriptAngleEndsTheRingSpawnersFrameWrapped) {
    const auto c = character_at(0.0f, 50.0f, 0.0f);
    // With an aim of 0 the sum is the damaged angle itself, so nothing else can hide how it is
    // wrapped.
    game::PlayerObject(rdram, c.address()).set_aim_angle(0.0f);
    entry(0).set_frame(0);
    entry(0).set_behaviour(game::address_of::func_8002CB3C);
    for (const float angle : test::kDamagedAngles) {
        controller(kSpawner, game::address_of::func_80069880).set_state(1);
        ring().set_frames(0);
        ring().set_next_entry(0);
        entry(0).set_angle(angle);
        fakes.spawn_slots = {100};
        run(kSpawner);
        // Reaching entry 1 shows that the frame ran to its end for this angle and did not hang in
        // the wrapping.
        EXPECT_EQ(ring().next_entry(), 1);
        // The expected value repeats the sum of script angle and aim, because that sum is what
        // gets wrapped; adding 0 also turns a negative zero into a plain one.
        test::expect_wrapped(game::RingMember(rdram, object(100).address()).angle(), angle + 0.0f);
    }
}

}  // namespace turning_mechanism_test
}  // namespace
