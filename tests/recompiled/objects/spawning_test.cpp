// Spawning, initialising, giving draw entries to and freeing objects, with the draw pool, the
// shadow placer and the keyframe pose replaced by recording fakes.
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "object_fixture.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"

namespace {

using game::DrawEntry;
using game::GameObject;

// Spawns objects by kind or into a given slot, then checks the slot's fields, its run of draw
// entries, its shadow, and what freeing undoes. The fixture describes one type with a model, one
// without, and the shadow type, and its fakes hand out entry indices and log releases, placements
// and poses. A spawn takes a slot, fills it from the type record, asks the pool for entries and,
// in the routines that add one, spawns a shadow into the effects range. The last test uses the
// real pool instead, which has to be set up before the spawn.
constexpr std::uint32_t kKind = 3, kType = 100, kPlainType = 40;
constexpr std::uint32_t kDescriptions = 0x80500000;

// The fake pool counts upwards: pool_next is the index of the next run and pool_free the number of
// entries left. Both are shared by the tests and reset in the fixture's constructor.
std::int32_t pool_next = 0, pool_free = 2048;
// Pairs of first entry and entry count, in the order in which they were released.
std::vector<std::pair<std::uint32_t, std::uint32_t>> released;
std::vector<std::uint32_t> placed_shadows, posed;

// Returns the first index of a run of n entries, or -1 with the pool unchanged when n does not
// fit. Type 100 needs 4 entries, so its first spawn gets index 0 and leaves pool_next at 4.
void fake_allocate(std::uint8_t*, RegisterContext* c) {
    const auto n = static_cast<std::int32_t>(recomp::arg_u32(c, reg::a0));
    if (n > pool_free) {
        recomp::set_result(c, -1);
        return;
    }
    recomp::set_result(c, pool_next);
    pool_next += n;
    pool_free -= n;
}
// Logs the release but gives nothing back to the fake pool, so later runs never reuse an index.
void fake_release(std::uint8_t*, RegisterContext* c) { released.emplace_back(recomp::arg_u32(c, reg::a0), recomp::arg_u32(c, reg::a1)); }
void fake_shadow_placer(std::uint8_t*, RegisterContext* c) { placed_shadows.push_back(recomp::arg_u32(c, reg::a0)); }
// Logs an object address, whereas the shadow placer's log holds slot numbers.
void fake_pose(std::uint8_t*, RegisterContext* c) { posed.push_back(recomp::arg_u32(c, reg::a0)); }

class SpawningTest : public test::ObjectTest {
protected:
    test::GameOverrides fakes{{"func_8001F7FC", fake_allocate},
                              {"func_8001F878", fake_release},
                              {"func_80028D80", fake_shadow_placer},
                              {"func_80074D24", fake_pose}};

    SpawningTest() {
        pool_next = 0;
        pool_free = 2048;
        released.clear();
        placed_shadows.clear();
        posed.clear();
        set_kind(kKind, 20, 40);
        // Shadows are spawned into this range, so the first one lands in slot 200.
        set_kind(game::kinds::kEffects, 200, 210);
        // Type 100: two roots and two parts (part 0 with child part 1), scale 2, shadow factor 0.5.
        const auto info = type(kType);
        info.set_type_word(0xABCD);
        info.set_model(17);
        info.set_part_count(2);
        info.set_root_count(2);
        info.set_part_descriptions(kDescriptions);
        info.set_render_mode(5);
        info.set_scale(2.0f);
        info.set_shadow_factor(0.5f);
        info.set_hit_points(30);
        info.set_callback(0x80041000);
        info.set_flags(0x2);
        // The two descriptions lie back to back, as an array indexed by part number.
        const game::PartDescription first(rdram, kDescriptions), second(rdram, kDescriptions + game::PartDescription::kSize);
        first.set_offset(1, 4.0f);
        first.set_sibling(DrawEntry::kNone);
        // Child numbers count parts, not pool entries. Behind two roots, part 1 becomes entry 3 of
        // the run.
        first.set_first_child(1);
        first.set_attribute(3);
        first.set_display_list(8);
        first.set_contact_shape(2);
        first.set_contact_size(0, 6.0f);
        second.set_sibling(DrawEntry::kNone);
        second.set_first_child(DrawEntry::kNone);
        second.set_display_list(9);
        type(kPlainType).set_flags(game::objects::kNoModel | game::objects::kNoShadow);
        // Without this flag the shadow would be entitled to a shadow of its own.
        type(game::types::kShadow).set_flags(game::objects::kNoShadow);
        // Bank -1 means that the type starts no animation.
        animation_start(kType).set_bank(-1);
    }

    game::GameObjectTypeInfo type(std::uint32_t t) const {
        return game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, t);
    }
    // The table starts at type 90, so type 100 is element 10. t must be at least 90, as the
    // unsigned subtraction wraps below that.
    game::GameObjectAnimStart animation_start(std::uint32_t t) const {
        return game::GameObjectAnimStart::element(rdram, game::kGameObjectAnimStarts, t - 90);
    }
    // The first number is a kind or a slot, depending on the routine passed in. Position is always
    // 1, 2, 3 and the rotation 90 about y, which the expectations rely on.
    std::int32_t spawn(RecompiledFunction* fn, std::uint32_t kind_or_slot, std::uint32_t t) {
        return recomp::call<std::int32_t>(rdram, &ctx, fn, kind_or_slot, t, 1.0f, 2.0f, 3.0f, 0.0f, 90.0f, 0.0f);
    }
};

TEST_F(SpawningTest, SpawnTakesTheFirstFreeSlotPastItsCooldownAndInitialisesIt) {
    for (std::uint32_t s = 20; s <= 25; s++) {
        object(s).set_in_use(1);
    }
    // Slot 26 is free but still cooling down, so the search has to go on to 27.
    object(26).set_reuse_cooldown(1);
    object(27).set_anim_id(44);  // left as it was
    // Leftovers from an earlier occupant: the variable word and the defeat style must be cleared
    // by the spawn.
    object(27).set_vars(23, 5);
    recomp::store_u8(rdram, game::kDefeatStyles + 27, 9);

    ASSERT_EQ(spawn(func_80023498, kKind, kType), 27);
    const auto o = object(27);
    EXPECT_EQ(o.in_use(), 1);
    EXPECT_EQ(o.type(), kType);
    // The previous position is the position plus 1 on the axes checked, so a new object counts as
    // having moved.
    EXPECT_EQ(std::make_tuple(o.pos(0), o.previous_pos(0), o.previous_pos(2), o.rotation(1)),
              std::make_tuple(1.0f, 2.0f, 4.0f, 90.0f));
    EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(2), o.model_number(), o.render_mode(), o.default_render_mode()),
              std::make_tuple(2.0f, 2.0f, std::uint16_t{17}, std::int16_t{5}, std::int16_t{5}));
    EXPECT_EQ(std::make_tuple(o.type_word(), o.callback(), o.flags(), o.hit_points()),
              std::make_tuple(0xABCDu, 0x80041000u, 0x2u, 30));
    // This routine adds no shadow although the type allows one, hence child -1.
    EXPECT_EQ(std::make_tuple(o.contact_damage(), o.reuse_cooldown(), o.anim_speed(), o.child(), o.colour(3)),
              std::make_tuple(std::uint8_t{10}, std::uint8_t{2}, std::int16_t{128}, std::int16_t{-1}, std::uint8_t{255}));
    EXPECT_EQ(o.anim_id(), 44);
    EXPECT_EQ(o.vars(23), 0u);
    EXPECT_EQ(recomp::load_u8(rdram, game::kDefeatStyles + 27), 0);

    // The run: roots 0 -> 1 -> part 2 (child part 3); entry 0 carries the placement.
    EXPECT_EQ(o.first_entry(), 0u);
    EXPECT_EQ(std::make_pair(pool_record(0).first_child(), pool_record(1).first_child()), std::make_pair(std::uint16_t{1}, std::uint16_t{2}));
    EXPECT_EQ(std::make_tuple(pool_record(1).attribute(), pool_record(1).display_list()), std::make_tuple(std::uint16_t{31}, DrawEntry::kNone));
    // Part 0 sits at entry 2, after the roots. Its child index is shifted by the root count, 1 + 2
    // = 3, but the none marker in its sibling must stay as it is.
    EXPECT_EQ(std::make_tuple(pool_record(2).first_child(), pool_record(2).sibling(), pool_record(2).display_list(),
                              pool_record(2).base_offset(1), pool_record(2).contact_shape(), pool_record(2).contact_size(0)),
              std::make_tuple(std::uint16_t{3}, DrawEntry::kNone, std::uint16_t{8}, 4.0f, std::uint16_t{2}, 6.0f));
    EXPECT_EQ(pool_record(3).first_child(), DrawEntry::kNone);
    // The type's scale of 2 is held by the object; the part itself starts at 1.
    EXPECT_EQ(std::make_tuple(pool_record(0).anim_translation(2), pool_record(0).anim_rotation(1), pool_record(2).part_scale(0)),
              std::make_tuple(3.0f, 90.0f, 1.0f));
}

TEST_F(SpawningTest, ShortPoolFailsTheSpawnAndFreesTheSlot) {
    // One entry short of the 4 that type 100 needs.
    pool_free = 3;
    EXPECT_EQ(spawn(func_80023644, kKind, kType), -1);
    EXPECT_EQ(object(20).in_use(), 0);
    EXPECT_EQ(object(20).flags(), game::objects::kReleased);
    // No run was obtained, so undoing the spawn must not release one.
    EXPECT_TRUE(released.empty());
    EXPECT_TRUE(placed_shadows.empty());
}

TEST_F(SpawningTest, ShadowIsLinkedScaledAndPlacedAndFreedWithItsParent) {
    ASSERT_EQ(spawn(func_80023644, kKind, kType), 20);
    const auto parent = object(20), shadow = object(200);
    EXPECT_EQ(parent.child(), 200);
    EXPECT_EQ(shadow.type(), game::types::kShadow);
    EXPECT_EQ(shadow.vars(0), 20u);
    EXPECT_EQ(shadow.scale(1), 1.0f);  // 2.0 × 0.5
    EXPECT_EQ(placed_shadows, std::vector<std::uint32_t>{200});
    EXPECT_EQ(object(201).in_use(), 0);  // the shadow has no shadow of its own

    // Freeing the parent follows its child link and frees the shadow as well.
    recomp::call<void>(rdram, &ctx, func_80023FCC, 20);
    EXPECT_EQ(std::make_pair(parent.in_use(), parent.flags()), std::make_pair(std::uint16_t{0}, game::objects::kReleased));
    EXPECT_EQ(std::make_pair(shadow.in_use(), shadow.flags()), std::make_pair(std::uint16_t{0}, game::objects::kReleased));
    // A slot owns seven halfwords in the contact lists; this is the last one of slot 20, emptied
    // to 0xFFFF.
    EXPECT_EQ(recomp::load_u16(rdram, game::kContactLists + 2 * (7 * 20 + 6)), 0xFFFF);
    // One release for the parent and one for the shadow, the parent's run of 4 first.
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[0], std::make_pair(0u, 4u));
}

TEST_F(SpawningTest, SpawnIntoASlotScalesTheShadowByTheFactorAlone) {
    object(50).set_in_use(1);
    EXPECT_EQ(spawn(func_800238B0, 50, kType), -1);
    ASSERT_EQ(spawn(func_800238B0, 51, kType), 51);
    // Only the factor 0.5 counts here; a spawn by kind multiplies it by the object's scale of 2
    // and gives 1.
    EXPECT_EQ(object(object(51).child()).scale(0), 0.5f);
    // Slot 0x1000 lies beyond the table and is refused like an occupied slot.
    EXPECT_EQ(spawn(func_800238B0, 0x1000, kType), -1);
}

TEST_F(SpawningTest, AnimatedTypesStartTheirAnimationAndFreezeSuspendsThem) {
    recomp::store_u16(rdram, game::kFreezeTimer, 1);
    ASSERT_EQ(spawn(func_80023498, kKind, kType), 20);
    // A running freeze timer adds 0x84000 to the type's own flags at spawn; with the timer at 0,
    // the second spawn below keeps just 0x2.
    EXPECT_EQ(object(20).flags(), 0x2u | 0x84000u);
    EXPECT_EQ(object(20).anim_mode(), 0);
    EXPECT_TRUE(posed.empty());

    recomp::store_u16(rdram, game::kFreezeTimer, 0);
    animation_start(kType).set_bank(3);
    animation_start(kType).set_animation(6);
    ASSERT_EQ(spawn(func_80023498, kKind, kType), 21);
    EXPECT_EQ(std::make_tuple(object(21).anim_mode(), object(21).anim_bank(), object(21).anim_id(), object(21).flags()),
              std::make_tuple(std::int16_t{2}, std::int16_t{3}, std::int16_t{6}, 0x2u));
    // The starting pose is set once, for the animated object alone.
    EXPECT_EQ(posed, std::vector<std::uint32_t>{object(21).address()});
}

TEST_F(SpawningTest, ModellessObjectsHoldNoEntriesAndAllocationRefusesASecondRun) {
    ASSERT_EQ(spawn(func_80023644, kKind, kPlainType), 20);
    EXPECT_EQ(object(20).first_entry(), GameObject::kNoEntries);
    EXPECT_EQ(object(20).child(), -1);
    ASSERT_EQ(spawn(func_80023498, kKind, kType), 21);
    // -2 tells an object that already has its entries apart from a short pool, which gives -1. The
    // pool is not asked again, so pool_next stays at 4.
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80023C04, 21), -2);
    EXPECT_EQ(pool_next, 4);
}

TEST_F(SpawningTest, FreeingAGroupAndChildLinksThatLoop) {
    for (std::uint32_t s : {30u, 31u, 32u}) {
        place(s, 1, 0.0f, 0.0f, 0.0f).set_group(s == 31 ? 2 : 7);
        object(s).set_first_entry(GameObject::kNoEntries);
        // -1 marks no child; a 0 left here would name slot 0.
        object(s).set_child(-1);
    }
    // The group number is cut to 16 bits, so 0x10007 frees group 7 and leaves slot 31 in group 2.
    recomp::call<void>(rdram, &ctx, func_800240CC, 0x10007);
    EXPECT_EQ(std::make_tuple(object(30).in_use(), object(31).in_use(), object(32).in_use()),
              std::make_tuple(std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{0}));

    object(31).set_child(31);  // damaged: its own child
    // Following child links without noticing the loop would never return.
    recomp::call<void>(rdram, &ctx, func_80023FCC, 31);
    EXPECT_EQ(object(31).in_use(), 0);
    // Slot -1 names nothing, and the call just has to come back.
    recomp::call<void>(rdram, &ctx, func_80023FCC, -1);
}

TEST_F(SpawningTest, FreeingAFreeSlotGivesNoRecordsBackToThePool) {
    ASSERT_EQ(spawn(func_80023498, kKind, kType), 20);
    recomp::call<void>(rdram, &ctx, func_80023FCC, 20);
    ASSERT_EQ(released, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0u, 4u}}));
    // A second free of the same slot keeps every effect of a free but the pool release, which
    // would hand the stale run back again.
    recomp::store_u16(rdram, game::kContactLists + 2 * (7 * 20), 5);
    object(20).set_flags(0x1234);
    recomp::call<void>(rdram, &ctx, func_80023FCC, 20);
    EXPECT_EQ(released.size(), 1u);
    EXPECT_EQ(object(20).flags(), game::objects::kReleased);
    EXPECT_EQ(recomp::load_u16(rdram, game::kContactLists + 2 * (7 * 20)), 0xFFFF);
}

TEST_F(SpawningTest, AFailedShadowSpawnLeavesTheObjectWithoutAShadowAndReportsNothing) {
    set_kind(game::kinds::kEffects, 200, 200);  // no slot for a shadow
    ::testing::internal::CaptureStderr();
    // The missing shadow does not fail the spawn: the object keeps its slot and the call still
    // returns it.
    ASSERT_EQ(spawn(func_80023644, kKind, kType), 20);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(object(20).child(), -1);
    EXPECT_TRUE(placed_shadows.empty());
}

// The object system's set-up and a spawn with the real draw pool: the entries land in the
// program's pool, above the console's 8 MiB.
class PoolSpawnTest : public test::ObjectTest {};

TEST_F(PoolSpawnTest, ASpawnAfterTheStageSetUpGetsItsDrawEntriesInTheProgramsPool) {
    test::GameOverrides fakes{{"func_80028D80", fake_shadow_placer}};
    // Builds the pool and its table; it has to run before the spawn asks for entries.
    recomp::call<void>(rdram, &ctx, func_8001CC70);
    set_kind(kKind, 20, 40);
    const auto info = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, kType);
    info.set_part_count(1);
    info.set_root_count(1);
    info.set_part_descriptions(kDescriptions);
    info.set_scale(1.0f);
    info.set_flags(game::objects::kNoShadow);
    const game::PartDescription part(rdram, kDescriptions);
    part.set_sibling(DrawEntry::kNone);
    part.set_first_child(DrawEntry::kNone);
    part.set_display_list(7);
    game::GameObjectAnimStart::element(rdram, game::kGameObjectAnimStarts, kType - 90).set_bank(-1);

    ASSERT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80023644, kKind, kType, 5.0f, 6.0f, 7.0f, 0.0f, 0.0f, 0.0f), 20);
    ASSERT_EQ(object(20).first_entry(), 0u);
    // first_entry is an index. The table maps it to the entry's address, with four bytes per
    // entry.
    const std::uint32_t root = recomp::load_u32(rdram, pool_table());
    // 0x80800000 is the first address after 8 MiB counted from 0x80000000.
    EXPECT_GE(root, 0x80800000u);
    const DrawEntry root_entry(rdram, root), part_entry(rdram, recomp::load_u32(rdram, pool_table() + 4));
    // With a single root, entry 0 is both the carrier of the placement and the last root, so it
    // has attribute 31 and links straight to the part at entry 1.
    EXPECT_EQ(std::make_tuple(root_entry.first_child(), root_entry.attribute(), root_entry.anim_translation(0)),
              std::make_tuple(std::uint16_t{1}, std::uint16_t{31}, 5.0f));
    EXPECT_EQ(part_entry.display_list(), 7);
    // One root and one part make two entries in use.
    EXPECT_EQ(recomp::load_u16(rdram, game::kDrawPoolCounter), 2);
}

}  // namespace
