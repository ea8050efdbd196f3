// The controller-driven editing objects: type cyclers, position, part, scale, colour and rotation
// editors.
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors_records.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"
#include "recompiled/shared/missing_input.hpp"
#include "support/child_process.hpp"

namespace {

using Calls = std::vector<std::string>;
using Held = std::vector<std::pair<std::uint32_t, std::int32_t>>;

class EditingObjectsTest : public test::SceneTest {
protected:
    test::GameOverrides respawn{{"func_800238B0", [](std::uint8_t* rdram, RegisterContext* c) {
                                     const auto [slot, type, x, y, z, rx, ry, rz] =
                                         recomp::args<std::int32_t, std::uint32_t, float, float, float, float, float, float>(rdram, c);
                                     test::note("respawn " + std::to_string(slot) + " " + std::to_string(type) +
                                                                   " (" + test::number(x) + "," + test::number(y) + "," +
                                                                   test::number(z) + ")");
                                     const auto o = game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
                                     o.set_in_use(1);
                                     o.set_type(static_cast<std::uint16_t>(type));
                                     // Clearing the vars means that anything an editor keeps there
                                     // must be written again after the respawn, or it would read
                                     // as zero.
                                     for (std::uint32_t i = 0; i < 24; i++) o.set_vars(i, 0);
                                     recomp::set_result(c, slot);
                                 }}};

    EditingObjectsTest() {
        // Upward and downward steps of a scale differ, 0.5 against 0.25, so that a callback
        // reading the wrong constant gives a wrong sum.
        const std::pair<std::uint32_t, double> steps[] = {
            {game::kMoverScaleUp, 0.5},       {game::kMoverScaleDown, 0.25},   {game::kMoverDepthUp, 2.0},
            {game::kMoverHeightUp, 3.0},      {game::kMoverStep, 1.0},         {game::kPartEditorScaleUp, 0.5},
            {game::kPartEditorScaleDown, 0.25}, {game::kPartEditorWidthUp, 2.0}, {game::kPartEditorStep, 1.0},
            {game::kScaleEditorUp, 0.5},      {game::kScaleEditorDown, 0.25},
        };
        for (const auto& [address, value] : steps) recomp::store_f64(rdram, address, value);
    }
    game::GameObject edited(std::uint32_t callback) const {
        const auto o = place(40, 95, 1.0f, 2.0f, 3.0f);
        o.set_callback(callback);
        // A child of -1 means there is no shadow, which the scale editor distinguishes from a
        // valid slot.
        o.set_child(-1);
        o.set_first_entry(30);
        o.set_root_count(1);
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, 1.0f);
        return o;
    }
    // Sets the hold counters of input 1 (or another) for this frame: all others 0.
    void hold(const Held& counters, std::uint32_t which = 1) const {
        // Clears the counters of the chosen input alone. Another input keeps what an earlier call
        // gave it.
        for (std::uint32_t i = 0; i < 16; i++) input(which).set_hold(i, 0);
        for (const auto& [action, frames] : counters) input(which).set_hold(action, frames);
    }
    game::EditorWords words() const { return game::EditorWords(rdram, object(40).address()); }
};

TEST_F(EditingObjectsTest, TypeCyclersStepOnTheFirstFrameOnlyAndWrapAtBothEnds) {
    struct Case {
        std::uint32_t callback;
        std::int32_t index;
        std::uint32_t action;
        std::int32_t hold;
        std::int32_t new_index;  // -1: no change
        std::uint32_t type;
    };
    // Action 11 steps forward and 10 back. The first cycler has 37 types from 90 to 126, so index
    // 36 wraps to 0 and index 0 to 36; the second has 50 types from 20, so index 49 wraps to 0.
    const Case cases[] = {
        {game::address_of::func_800300F4, 5, 11, 1, 6, 96},
        {game::address_of::func_800300F4, 36, 11, 1, 0, 90},
        {game::address_of::func_800300F4, 0, 10, 1, 36, 126},
        {game::address_of::func_800300F4, 5, 11, 2, -1, 0},        // held on: no repeat
        {game::address_of::func_800300F4, 5, 11, 0x10001, -1, 0},  // the full word counts
        {game::address_of::func_80030224, 49, 11, 1, 0, 20},
        {game::address_of::func_80030224, 7, 10, 1, 6, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.callback << std::dec << " index " << c.index);
        fakes.notes.clear();
        const auto o = edited(c.callback);
        // Written after the callback and before the run, because the index is the starting point
        // of the step.
        words().set_type_index(c.index);
        hold({{c.action, c.hold}});
        run(40);
        if (c.new_index == -1) {
            EXPECT_TRUE(fakes.notes.empty());
            EXPECT_EQ(words().type_index(), c.index);
            continue;
        }
        // The old object is freed before the new one is made in the same slot and at the same
        // position. Callback, index and state must then be in place for the next step to work.
        EXPECT_EQ(fakes.notes, (Calls{"free 40", "respawn 40 " + std::to_string(c.type) + " (1,2,3)"}));
        EXPECT_EQ(std::make_tuple(words().type_index(), o.callback(), o.state()), std::make_tuple(c.new_index, c.callback, 0));
    }
}

TEST_F(EditingObjectsTest, MoveAndScaleEditorRepeatsAfterTwentyFramesOfHolding) {
    const auto o = edited(game::address_of::func_80030354);
    std::vector<int> moved;
    for (int frame = 1; frame <= 25; frame++) {
        // The counter grows as it would while a button is held down. The first frame moves the
        // object, frames 2 to 20 do nothing, and from 21 on it moves every frame.
        hold({{8, frame}});
        const float before = o.pos(0);
        run(40);
        if (o.pos(0) != before) moved.push_back(frame);
    }
    EXPECT_EQ(moved, (std::vector<int>{1, 21, 22, 23, 24, 25}));

    struct Case {
        Held held;
        float x, y, z, scale;  // from (1, 2, 3) at scale 1
    };
    // Action 13 redirects 10 and 11 from height to depth, and being held is enough, as its count
    // of 7 shows. In the last case 8 and 9 cancel out in x, while the two scale steps leave 1 +
    // 0.5 - 0.25 = 1.25.
    const Case cases[] = {
        {{{15, 1}}, 1.0f, 2.0f, 3.0f, 1.5f},
        {{{14, 1}}, 1.0f, 2.0f, 3.0f, 0.75f},
        {{{11, 1}}, 1.0f, 5.0f, 3.0f, 1.0f},
        {{{11, 1}, {13, 7}}, 1.0f, 2.0f, 5.0f, 1.0f},
        {{{10, 1}}, 1.0f, 1.0f, 3.0f, 1.0f},
        {{{10, 1}, {13, 7}}, 1.0f, 2.0f, 2.0f, 1.0f},
        {{{9, 1}}, 0.0f, 2.0f, 3.0f, 1.0f},
        {{{9, 1}, {8, 1}, {15, 1}, {14, 1}}, 1.0f, 2.0f, 3.0f, 1.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // The object is set up again for each case, so the expected values are not sums over
        // earlier cases.
        const auto e = edited(game::address_of::func_80030354);
        hold(c.held);
        run(40);
        EXPECT_EQ(std::make_tuple(e.pos(0), e.pos(1), e.pos(2), e.scale(0), e.scale(2)),
                  std::make_tuple(c.x, c.y, c.z, c.scale, c.scale));
    }
}

TEST_F(EditingObjectsTest, PartEditorMovesTheFirstDrawEntryAndScalesTheObject) {
    const auto o = edited(game::address_of::func_800304F8);
    pool_record(30).set_offset(0, 10.0f);
    // Four actions at once must not disturb each other: three move the offset along separate axes
    // and one scales the object. The count of 21 is in the repeating range, the others are first
    // presses.
    hold({{10, 1}, {14, 1}, {1, 21}, {0, 1}});
    run(40);
    EXPECT_EQ(std::make_tuple(pool_record(30).offset(0), pool_record(30).offset(1), pool_record(30).offset(2)),
              std::make_tuple(12.0f, 1.0f, -1.0f));
    EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(1)), std::make_tuple(1.5f, 1.5f));
}

TEST_F(EditingObjectsTest, ScaleEditorChangesTheShadowFactorOnlyWithThirteenHeldAndAShadow) {
    // The shadow factor belongs to the type record, so a change made through one object applies to
    // every object of type 95.
    const auto type = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, 95);
    type.set_shadow_factor(2.0f);
    const auto o = edited(game::address_of::func_800306D8);
    hold({{14, 1}, {13, 1}});  // no shadow: the scale
    run(40);
    EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(2), type.shadow_factor()), std::make_tuple(1.5f, 1.5f, 2.0f));
    // With a shadow present, the same modifier sends the step to the factor, 2.0 - 0.25 = 1.75,
    // and the scale keeps its 1.5.
    o.set_child(41);
    hold({{15, 1}, {13, 1}});
    run(40);
    EXPECT_EQ(std::make_tuple(o.scale(0), type.shadow_factor()), std::make_tuple(1.5f, 1.75f));
}

TEST_F(EditingObjectsTest, ColourEditorKeepsEachComponentInsideZeroTo255) {
    const auto o = edited(game::address_of::func_800307EC);
    // 250 and 3 start close to the ends, so holding for 40 frames pushes against both limits. They
    // must stop at 255 and 0, since the values are also stored as bytes, which would wrap.
    words().set_colour(0, 250);
    words().set_colour(1, 3);
    words().set_colour(2, 100);
    for (int frame = 1; frame <= 40; frame++) {
        hold({{14, frame}, {2, frame}, {3, frame}, {0, frame}}, 2);
        run(40);
    }
    EXPECT_EQ(std::make_tuple(words().colour(0), words().colour(1), words().colour(2)), std::make_tuple(255, 0, 100));
    // Three bytes form one colour, so offsets 3 to 5 are the second triple.
    EXPECT_EQ(std::make_tuple(recomp::load_u8(rdram, game::kLightColourTriples + 3), recomp::load_u8(rdram, game::kLightColourTriples + 4),
                              recomp::load_u8(rdram, game::kLightColourTriples + 5)),
              std::make_tuple(255, 0, 100));
    const auto light = game::GameLight::element(rdram, game::kLightRecords, 8);
    EXPECT_EQ(std::make_tuple(light.target_brightness(), light.brightness()), std::make_tuple(255.0f, 255.0f));
    words().set_colour(0, 100);
    // The counters from the loop are still set for input 2 and would go on editing the colour if
    // they were not cleared.
    hold({}, 2);
    hold({{14, 1}}, 1);  // the second input does not reach it
    run(40);
    EXPECT_EQ(words().colour(0), 100);
    EXPECT_EQ(o.in_use(), 1);
}

TEST_F(EditingObjectsTest, RotationEditorWrapsOnlyTheXRotationAndMirrorsBothIntoALight) {
    const auto o = edited(game::address_of::func_8003099C);
    o.set_rotation(2, 7.0f);
    hold({{9, 1}, {10, 1}});
    run(40);
    // One step down from zero wraps x to 359 but leaves y at -1. The 7 in z shows that the third
    // rotation is left alone.
    EXPECT_EQ(std::make_tuple(o.rotation(0), o.rotation(1), o.rotation(2)), std::make_tuple(359.0f, -1.0f, 7.0f));
    const auto light = game::GameLight::element(rdram, game::kLightRecords, 4);
    EXPECT_EQ(std::make_tuple(light.heading(), light.vertical()), std::make_tuple(359.0f, -1.0f));
    // Checks the other end as well: y goes past 360 to 360.5 without wrapping.
    o.set_rotation(1, 359.5f);
    hold({{11, 1}});
    run(40);
    EXPECT_EQ(o.rotation(1), 360.5f);
}

TEST_F(EditingObjectsTest, AnInputPointerOutsideTheGamesMemoryEditsNothing) {
    // In a child: the reports seen are process-wide.
    test::expect_in_child_process([&] {
        const auto o = edited(game::address_of::func_80030354);
        // The address is 8 MiB above 0x80000000, the first one past the end of RDRAM.
        game::PlayState(rdram, game::kPlayState).set_hold_counters(1, 0x80800000);
        ::testing::internal::CaptureStderr();
        run(40);
        // The whole captured text is compared, so an additional message would fail the test as
        // well as a missing one.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), test::missing_input_report(0x80800000, 1));
        EXPECT_EQ(std::make_tuple(o.pos(0), o.scale(0)), std::make_tuple(1.0f, 1.0f));
    });
}

}  // namespace
