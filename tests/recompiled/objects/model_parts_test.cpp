// Colour, render mode, scale and the model-part setters, over an object whose run of draw entries
// is two chained roots and a tree of five parts.
#include <cstdint>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "object_fixture.hpp"

namespace {
namespace model_parts_test {

using game::DrawEntry;
using game::GameObject;

// The run starts at pool entry 40 and not at 0, so code that forgets to add the object's first
// entry misses it.
constexpr std::uint32_t kSlot = 12, kFirst = 40;
constexpr std::uint16_t kNone = DrawEntry::kNone;

// Holds one object with a run of seven entries: 0 and 1 are roots, 2 to 6 are parts. The
// constructor gives them values that tell them apart, and the tests check which entries a call
// changed.
class ModelPartsTest : public test::ObjectTest {
protected:
    GameObject o = place(kSlot, 1, 0.0f, 0.0f, 0.0f);

    // Roots 0 -> 1 -> part 2; parts: 2 has children 3 (sibling 4) and 4 has child 5; 6 follows 2.
    ModelPartsTest() {
        o.set_first_entry(kFirst);
        o.set_root_count(2);
        o.set_part_count(5);
        // Each pair is the sibling, then the first child, as indices within the object's run.
        const std::vector<std::pair<std::uint16_t, std::uint16_t>> links = {
            {kNone, 1}, {kNone, 2}, {6, 3}, {4, kNone}, {kNone, 5}, {kNone, kNone}, {kNone, kNone}};
        for (std::uint32_t k = 0; k < links.size(); k++) {
            const auto e = entry(k);
            e.set_sibling(links[k].first);
            e.set_first_child(links[k].second);
            // Roots have no display list; parts get 10 + k, so part 3 has 13.
            e.set_base_display_list(k < 2 ? kNone : static_cast<std::uint16_t>(10 + k));
            e.set_display_list(e.base_display_list());
            // Only the base offset is set. The current offset stays 0, so a restored one shows as
            // the entry's own index.
            e.set_base_offset(0, static_cast<float>(k));
            for (std::uint32_t i = 0; i < 3; i++) {
                // A value other than zero, so that cleared rotations can be told from untouched
                // ones.
                e.set_anim_rotation(i, 33.0f);
            }
        }
        // Part 5 is the part without a list, for the call that changes the lists of all parts.
        entry(5).set_base_display_list(kNone);
        entry(5).set_display_list(kNone);
    }

    // Counts from kFirst and not from the object's link, so the entries can still be read after
    // the link is removed.
    DrawEntry entry(std::uint32_t k) const { return pool_record(kFirst + k); }
};

TEST_F(ModelPartsTest, ColourChangesAreHeldWithinAByte) {
    // Sums are limited to 0 and 255 and don't wrap: 250 + 10 gives 255 and 5 - 10 gives 0. A
    // change can be larger than a byte, such as 300.
    const std::vector<std::tuple<std::uint8_t, std::int32_t, std::uint8_t>> cases = {
        {250, 10, 255}, {5, -10, 0}, {0, 300, 255}, {100, -100, 0}, {100, 27, 127}};
    for (const auto& [before, change, after] : cases) {
        // Sets the four channels to the same start. The second then gets a change of 0 and must
        // keep it, which shows that channels are handled apart.
        recomp::call<void>(rdram, &ctx, func_80024158, kSlot, before, before, before, before);
        EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_80024198, kSlot, change, 0, change, change),
                  o.address());
        EXPECT_EQ(std::make_tuple(o.colour(0), o.colour(1), o.colour(2), o.colour(3)),
                  std::make_tuple(after, before, after, after))
            << int{before} << " + " << change;
    }
}

TEST_F(ModelPartsTest, RenderModeAndScale) {
    recomp::call<void>(rdram, &ctx, func_800242C0, kSlot, 21);
    // The setter writes the default mode along with the current one.
    EXPECT_EQ(std::make_pair(o.default_render_mode(), o.render_mode()), std::make_pair(std::int16_t{21}, std::int16_t{21}));
    recomp::call<void>(rdram, &ctx, func_80024874, kSlot, 2.5f);
    EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(1), o.scale(2)), std::make_tuple(2.5f, 2.5f, 2.5f));
    recomp::call<void>(rdram, &ctx, func_800248A4, kSlot, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(1), o.scale(2)), std::make_tuple(1.0f, 2.0f, 3.0f));
}

TEST_F(ModelPartsTest, DisplayListsOfOnePartAndOfAllParts) {
    recomp::call<void>(rdram, &ctx, func_800242F0, kSlot, 3, 0x10099);
    // Only the low 16 bits of 0x10099 are stored.
    EXPECT_EQ(entry(3).display_list(), 0x99);
    // Goes back to the part's base list, 13.
    recomp::call<void>(rdram, &ctx, func_80024348, kSlot, 3);
    EXPECT_EQ(entry(3).display_list(), 13);
    // Adds 100 to the lists of the parts: 12 becomes 112 and 16 becomes 116. Parts are counted
    // from behind the two roots, so this reaches entry 6.
    recomp::call<void>(rdram, &ctx, func_8002439C, kSlot, 100);
    EXPECT_EQ(entry(0).display_list(), kNone);  // roots are not parts
    EXPECT_EQ(entry(2).display_list(), 112);
    EXPECT_EQ(entry(5).display_list(), kNone);  // a part without a list keeps none
    EXPECT_EQ(entry(6).display_list(), 116);
}

TEST_F(ModelPartsTest, RotationClearCoversTheFirstPartCountEntries) {
    recomp::call<void>(rdram, &ctx, func_80025AF4, o.address());
    for (std::uint32_t k = 0; k < 7; k++) {
        // The five entries are counted from the start of the run, roots included, so entries 5 and
        // 6 keep their 33.
        EXPECT_EQ(entry(k).anim_rotation(1), k < 5 ? 0.0f : 33.0f) << "entry " << k;
    }
}

TEST_F(ModelPartsTest, OffsetsSetTheTranslationMatrix) {
    recomp::call<void>(rdram, &ctx, func_8002443C, kSlot, 4, 1.0f, -2.0f, 3.5f);
    EXPECT_EQ(std::make_tuple(entry(4).offset(0), entry(4).offset(1), entry(4).offset(2)), std::make_tuple(1.0f, -2.0f, 3.5f));
    // The fixed matrix keeps integer halves in its first 32 bytes: row 3 holds x, y (s15) then z, 1.
    EXPECT_EQ(recomp::load_u32(rdram, entry(4).matrix_address() + 0x18), 0x0001FFFEu);
    // Restores the base offset, which is 4 for entry 4.
    recomp::call<void>(rdram, &ctx, func_800244C4, kSlot, 4);
    EXPECT_EQ(entry(4).offset(0), 4.0f);
    recomp::call<void>(rdram, &ctx, func_800247E8, kSlot, 4, 0.5f);
    EXPECT_EQ(entry(4).part_scale(2), 0.5f);
}

TEST_F(ModelPartsTest, TreeWalkReachesEveryEntryAtTheTargetDepth) {
    // From entry 0 at depth 0 the chain of roots puts part 2 and its sibling 6 at depth 2.
    recomp::call<void>(rdram, &ctx, func_8002454C, kSlot, 0, 0, 2, 7.0f, 8.0f, 9.0f);
    for (std::uint32_t k = 0; k < 7; k++) {
        EXPECT_EQ(entry(k).offset(0), (k == 2 || k == 6) ? 7.0f : 0.0f) << "entry " << k;
    }
    // Depth 3 below them: parts 3 and 4 (siblings); part 5 is one level further down.
    recomp::call<void>(rdram, &ctx, func_8002454C, kSlot, 0, 0, 3, 7.0f, 8.0f, 9.0f);
    EXPECT_EQ(entry(3).offset(1), 8.0f);
    EXPECT_EQ(entry(4).offset(1), 8.0f);
    EXPECT_EQ(entry(5).offset(1), 0.0f);
    // The restoring walk starts at part 2, counted as depth 2, and gives its children 3 and 4
    // their base offsets back.
    recomp::call<void>(rdram, &ctx, func_800246AC, kSlot, 2, 2, 3);
    EXPECT_EQ(entry(3).offset(0), 3.0f);
    EXPECT_EQ(entry(4).offset(0), 4.0f);
}

TEST_F(ModelPartsTest, LoopingLinksEndTheWalk) {
    entry(6).set_sibling(2);  // 2 -> 6 -> 2 ...
    // The siblings now form a ring, so the walk has to stop by itself for the test to finish. Part
    // 6 is still reached before it does.
    recomp::call<void>(rdram, &ctx, func_8002454C, kSlot, 0, 0, 2, 7.0f, 8.0f, 9.0f);
    EXPECT_EQ(entry(6).offset(0), 7.0f);
}

TEST_F(ModelPartsTest, EntrySettersLeaveACulledObjectAlone) {
    // The object no longer has a run, so the setters have nothing to write to and must return
    // without touching the pool.
    o.set_first_entry(GameObject::kNoEntries);
    recomp::call<void>(rdram, &ctx, func_800242F0, kSlot, 3, 1);
    recomp::call<void>(rdram, &ctx, func_8002443C, kSlot, 3, 1.0f, 1.0f, 1.0f);
    recomp::call<void>(rdram, &ctx, func_8002439C, kSlot, 5);
    recomp::call<void>(rdram, &ctx, func_80025AF4, o.address());
    recomp::call<void>(rdram, &ctx, func_8002454C, kSlot, 0, 0, 2, 7.0f, 8.0f, 9.0f);
    // The old run still holds what the constructor gave it: lists 13 and 12, rotation 33 and
    // offsets of 0.
    EXPECT_EQ(entry(3).display_list(), 13);
    EXPECT_EQ(entry(3).offset(0), 0.0f);
    EXPECT_EQ(entry(2).display_list(), 12);
    EXPECT_EQ(entry(0).anim_rotation(0), 33.0f);
    EXPECT_EQ(entry(2).offset(0), 0.0f);
}

}  // namespace model_parts_test
}  // namespace
