// Animation scripts over synthetic banks: keyframe steps and holds, jumps and switches, scaled
// durations, wrapped rotations, the fixed part count of type 7 and the characters' frame counter.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "object_fixture.hpp"

namespace {
namespace animation_scripts_test {

using game::DrawEntry;
using game::GameObject;

// Bank 2 is built by hand: its headers, scripts, keyframe table and keyframes each get their own
// stretch of memory.
constexpr std::uint32_t kBank = 2, kHeaders = 0x80500000, kScripts = 0x80510000, kKeyTable = 0x80520000,
                        kKeyframes = 0x80530000;
constexpr std::uint32_t kSlot = 30;

// Builds the two chains the animation code follows: bank word to header to script, and bank word
// to key table to keyframe. The tests then write a script, start it and look at the parts after
// single runs.
class AnimationTest : public test::ObjectTest {
protected:
    GameObject o = place(kSlot, 50, 0.0f, 0.0f, 0.0f);

    // Keyframe f puts the parts at x = 10 × f, so a position tells which keyframe was used. Speed
    // 128 leaves durations unscaled, and first entry 0 makes pool record k the object's part k.
    AnimationTest() {
        recomp::store_u32(rdram, game::kAnimationBanks + 4 * kBank, kHeaders);
        recomp::store_u32(rdram, game::kKeyframeBanks + 4 * kBank, kKeyTable);
        for (std::uint32_t f = 0; f < 8; f++) {
            recomp::store_u32(rdram, kKeyTable + 4 * f, kKeyframes + 0x1000 * f);
            keyframe(f, static_cast<std::int16_t>(10 * f), static_cast<std::int16_t>(f));
        }
        o.set_anim_bank(kBank);
        o.set_anim_mode(2);
        o.set_anim_speed(128);
        o.set_first_entry(0);
        o.set_part_count(3);
    }

    // Keyframe f: every part translated by t on x and turned by r on y.
    void keyframe(std::uint32_t f, std::int16_t t, std::int16_t r) const {
        // 32 parts are filled, enough for the 25 of the type 7 test.
        for (std::uint32_t k = 0; k < 32; k++) {
            const game::KeyframePart p(rdram, kKeyframes + 0x1000 * f + game::KeyframePart::kSize * k);
            p.set_translation(0, t);
            p.set_rotation(1, r);
        }
    }
    // Writes header and script of animation id. A code from 0 up is a keyframe with its duration
    // as value; -1 jumps to an entry, -2 holds and -3 switches animation. Scripts lie 0x100 bytes
    // apart, which bounds their length.
    void animation(std::uint32_t id, std::int16_t timing, std::initializer_list<std::pair<std::int16_t, std::int16_t>> entries) const {
        const game::AnimationHeader h(rdram, kHeaders + game::AnimationHeader::kSize * id);
        h.set_script(kScripts + 0x100 * id);
        h.set_timing(timing);
        std::uint32_t at = h.script();
        for (const auto& [code, value] : entries) {
            const game::AnimationEntry e(rdram, at);
            e.set_code(code);
            e.set_value(value);
            at += game::AnimationEntry::kSize;
        }
    }
    void start(std::uint32_t id) { recomp::call<void>(rdram, &ctx, func_80022F48, kSlot, id); }
    void step(std::uint32_t slot = kSlot) { recomp::call<void>(rdram, &ctx, func_80074840, slot); }
    // Reads the pool record directly, so k is a part of the object only while its first entry is
    // 0.
    float x(std::uint32_t k) const { return pool_record(k).anim_translation(0); }
};

TEST_F(AnimationTest, EntryStepsOverItsDurationHoldsOneRunThenReadsTheHold) {
    animation(1, 0, {{4, 2}, {-2, 0}});
    start(1);
    step();
    EXPECT_EQ(pool_record(0).anim_step(0), 20.0f);  // keyframe 4 (x 40) over two frames
    EXPECT_EQ(x(2), 20.0f);
    step();
    EXPECT_EQ(x(2), 40.0f);
    // The countdown has run out, but the entry still keeps its pose for this run; the -2 is read
    // in the next.
    step();
    EXPECT_EQ(std::make_pair(x(2), o.anim_countdown()), std::make_pair(40.0f, std::int16_t{0}));
    for (int run = 0; run < 3; run++) {
        step();
        // The hold neither moves the parts nor goes past entry 1, however often it runs.
        EXPECT_EQ(std::make_tuple(x(2), o.anim_frame(), o.anim_countdown()), std::make_tuple(40.0f, std::int16_t{1}, std::int16_t{0}));
    }
}

TEST_F(AnimationTest, ZeroDurationsPoseAtOnceAndJumpsLoop) {
    animation(1, 0, {{1, 0}, {2, 0}, {-1, 0}});
    start(1);
    step();
    EXPECT_EQ(x(0), 10.0f);
    step();
    EXPECT_EQ(x(0), 20.0f);
    // The jump and the entry it leads to are handled in the same run: the parts are at keyframe 1
    // again, and the next entry is 1.
    step();
    EXPECT_EQ(std::make_pair(x(0), o.anim_frame()), std::make_pair(10.0f, std::int16_t{1}));
}

TEST_F(AnimationTest, SwitchEntryChangesTheAnimationAndSignals) {
    // A switch takes two entries: the first carries the 77 that ends up in the player mode, the
    // second the animation and the entry to go on from.
    animation(1, 0, {{-3, 77}, {3, 1}});  // to animation 3, entry 1
    animation(3, 0, {{5, 0}, {6, 0}});
    start(1);
    step();
    // Entry 1 of animation 3 is keyframe 6, posed at x = 60 in the run that made the switch, so
    // the next entry is already 2.
    EXPECT_EQ(std::make_tuple(o.player_mode(), o.anim_id(), o.anim_frame(), x(1)),
              std::make_tuple(std::uint16_t{77}, std::int16_t{3}, std::int16_t{2}, 60.0f));
}

TEST_F(AnimationTest, ScaledDurationsFollowTheSpeed) {
    // Timing 1 has the duration scaled by the speed; the scripts with timing 0 use it as it
    // stands.
    animation(1, 1, {{1, 10}});
    for (const auto& [speed, expected] : std::vector<std::pair<std::int16_t, std::int16_t>>{{256, 5}, {0, 1280}, {128, 10}}) {
        o.set_anim_speed(speed);
        // Starting again makes the next step read the entry afresh, with the new speed.
        start(1);
        step();
        EXPECT_EQ(o.anim_countdown(), expected) << "speed " << speed;  // trunc(10 × 128 / speed), 0 taken as 1
    }
}

TEST_F(AnimationTest, RotationStepsTakeTheShortWayAndWrap) {
    // From 350 to 10 the short way is 20 upwards, not 340 down: four steps of 5, with 360 stored
    // as 0.
    pool_record(1).set_anim_rotation(1, 350.0f);
    animation(1, 0, {{1, 4}});
    keyframe(1, 0, 10);
    start(1);
    std::vector<float> seen;
    for (int run = 0; run < 4; run++) {
        step();
        seen.push_back(pool_record(1).anim_rotation(1));
    }
    // Steps 0 to 2 belong to the translation and 3 to 5 to the rotation, so 4 is the turn on y.
    EXPECT_EQ(pool_record(1).anim_step(4), 5.0f);
    EXPECT_EQ(seen, (std::vector<float>{355.0f, 0.0f, 5.0f, 10.0f}));
}

TEST_F(AnimationTest, TypeSevenAimsNineteenPartsWhileTheAdvanceMovesAll) {
    o.set_type(7);
    o.set_part_count(25);
    animation(1, 0, {{2, 1}});
    start(1);
    step();
    EXPECT_EQ(pool_record(18).anim_step(0), 20.0f);
    // Parts 0 to 18 get a step towards the keyframe; from 19 on they get none, although the object
    // has 25 parts.
    EXPECT_EQ(pool_record(19).anim_step(0), 0.0f);
    // Given by hand, because the aiming leaves this part out. The advance then adds it, which
    // shows that it goes by the part count.
    pool_record(24).set_anim_step(0, 3.0f);
    recomp::call<void>(rdram, &ctx, func_80074C38, o.address());
    EXPECT_EQ(x(24), 3.0f);
}

TEST_F(AnimationTest, CharacterSlotsCountTheFramesOfTheirAnimation) {
    const auto c = place(2, 50, 0.0f, 0.0f, 0.0f);
    c.set_anim_bank(kBank);
    // Entry 100 keeps this object's part clear of the three that belong to the fixture's object.
    c.set_first_entry(100);
    c.set_part_count(1);
    c.set_anim_speed(128);
    // A leftover count, which must be gone after the first run.
    c.set_anim_frames(9);
    animation(1, 0, {{1, 3}, {-1, 0}});
    recomp::call<void>(rdram, &ctx, func_80022F48, 2, 1);
    std::vector<std::int16_t> frames;
    for (int run = 0; run < 6; run++) {
        step(2);
        frames.push_back(c.anim_frames());
    }
    // A run that reads a keyframe entry doesn't count: the first gives 0 and the fifth, which
    // takes the jump, stays at 3. Looping doesn't reset the count either.
    EXPECT_EQ(frames, (std::vector<std::int16_t>{0, 1, 2, 3, 3, 4}));
}

TEST_F(AnimationTest, PoseAtTheCurrentEntryAndDamagedBanks) {
    animation(1, 0, {{3, 5}});
    start(1);
    // Poses straight from the entry: x = 30 and a turn of 3 at once, in spite of the duration of
    // 5.
    recomp::call<void>(rdram, &ctx, func_80074D24, o.address());
    EXPECT_EQ(std::make_pair(x(2), pool_record(2).anim_rotation(1)), std::make_pair(30.0f, 3.0f));
    // A bank whose table word points outside memory: the step changes nothing.
    recomp::store_u32(rdram, game::kAnimationBanks + 4 * kBank, 0x00001000);
    step();
    EXPECT_EQ(x(2), 30.0f);
    // A negative bank number is outside the table; the step must come back without starting a
    // countdown.
    o.set_anim_bank(-5);
    step();
    EXPECT_EQ(o.anim_countdown(), 0);
}

}  // namespace animation_scripts_test
}  // namespace
