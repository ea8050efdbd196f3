// Placement lists over a fake spawn: the short and long forms, group words, behaviour words, the
// modifier block, failed spawns that still consume their words, and lists that run out of memory.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "object_fixture.hpp"
#include "support/game_fakes.hpp"

namespace {
namespace placement_lists_test {

using game::GameObject;

constexpr std::uint32_t kList = 0x80500000;
class PlacementListTest : public test::ObjectTest {
protected:
    test::GameFakes fakes{test::Routine::kSpawn};

    PlacementListTest() { fakes.next_slot = 40; }
    void list(std::initializer_list<std::uint32_t> words, std::uint32_t at = kList) {
        for (const std::uint32_t w : words) {
            recomp::store_u32(rdram, at, w);
            at += 4;
        }
    }
};

TEST_F(PlacementListTest, LongAndShortEntriesWithGroupsAndWords) {
    list({0x88C00064, 10, 20, static_cast<std::uint32_t>(-30), 1, 2, 3, 0xAAAA, 0xBBBB,  // long, kind 3, two words
          0x88E00064, 0, 0, 0, 4, 5, 6, 0x00010009, 0xCCCC, 0xDDDD,                     // the same with a group word
          0x04400010, 7, 8, 9, 0xEEEE,                                                   // short, kind 1, one word
          0xFFFFFFFF});
    recomp::call<void>(rdram, &ctx, func_80022F7C, kList, 0.5f, 0.0f, -1.0f);
    ASSERT_EQ(fakes.spawned.size(), 3u);
    EXPECT_EQ(std::make_tuple(fakes.spawned[0].kind, fakes.spawned[0].type, fakes.spawned[0].at.x, fakes.spawned[0].at.z,
                              fakes.spawned[0].at.ry),
              std::make_tuple(3u, 100u, 10.5f, -31.0f, 2.0f));
    EXPECT_EQ(std::make_pair(object(40).vars(0), object(40).vars(1)), std::make_pair(0xAAAAu, 0xBBBBu));
    EXPECT_EQ(object(41).group(), 9);
    EXPECT_EQ(std::make_pair(object(41).vars(0), object(41).vars(1)), std::make_pair(0xCCCCu, 0xDDDDu));
    EXPECT_EQ(std::make_tuple(fakes.spawned[2].kind, fakes.spawned[2].type, fakes.spawned[2].at.y, fakes.spawned[2].at.rx),
              std::make_tuple(1u, 0x10u, 8.0f, 0.0f));
    EXPECT_EQ(object(42).vars(0), 0xEEEEu);
}

TEST_F(PlacementListTest, ModifierBlockAndItsSkippedWords) {
    recomp::store_u32(rdram, game::kDrawHookTable + 4 * 3, 0x80012340);
    list({0x0C400064, 0, 0, 0, 5, 0xFFFFFFF6, 7,
          0x00100004, 0x00000005, 0x00090000, 0x00020102, 0x00010003, 0x00040021,
          0xFFFFFFFF});
    recomp::call<void>(rdram, &ctx, func_80023468, kList);
    const auto o = object(40);
    EXPECT_EQ(o.vars(5), 40u);                               // the slot
    EXPECT_EQ(o.vars(0), 5u);                                // not converted
    EXPECT_EQ(o.vars(1), recomp::float_bits(-10.0f));        // converted in place
    EXPECT_EQ(o.vars(2), recomp::float_bits(7.0f));
    EXPECT_EQ(o.draw_hook(), 0x80012340u);
    EXPECT_EQ(o.placement_word(), 0x21);
    EXPECT_EQ(fakes.spawned.size(), 1u);
}

TEST_F(PlacementListTest, FailedSpawnConsumesItsWordsAndTheListGoesOn) {
    list({0x04200077, 0, 0, 0, 3, 0xAAAA, 0x00100001, 0x00040005,  // fails: group, word and block skipped
          0x00400011, 1, 1, 1,
          0xFFFFFFFF});
    fakes.spawn_slots = {-1};  // the first, of type 0x77
    recomp::call<void>(rdram, &ctx, func_80023468, kList);
    ASSERT_EQ(fakes.spawned.size(), 2u);
    EXPECT_EQ(fakes.spawned[1].type, 0x11u);
    EXPECT_EQ(object(40).vars(0), 0u);
    EXPECT_EQ(object(40).placement_word(), 0);
}

TEST_F(PlacementListTest, MoreThan24WordsAndAListThatRunsOutOfMemory) {
    std::vector<std::uint32_t> words = {0x7C000005, 0, 0, 0};  // 31 behaviour words
    for (std::uint32_t i = 0; i < 31; i++) {
        words.push_back(100 + i);
    }
    words.push_back(0x00000006);
    words.push_back(0);
    words.push_back(0);
    words.push_back(0);
    words.push_back(0xFFFFFFFF);
    std::uint32_t at = kList;
    for (const std::uint32_t w : words) {
        recomp::store_u32(rdram, at, w);
        at += 4;
    }
    object(40).set_vars(23, 0);
    recomp::call<void>(rdram, &ctx, func_80023468, kList);
    ASSERT_EQ(fakes.spawned.size(), 2u);
    EXPECT_EQ(object(40).vars(23), 123u);
    EXPECT_EQ(fakes.spawned[1].type, 6u);

    // An entry at the very end of the console's memory: the list ends there.
    fakes.spawned.clear();
    const std::uint32_t last = 0x80800000 - 8;
    list({0x00400011, 1}, last);
    recomp::call<void>(rdram, &ctx, func_80023468, last);
    EXPECT_EQ(fakes.spawned.size(), 1u);
}

}  // namespace placement_lists_test
}  // namespace
