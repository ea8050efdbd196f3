/*
 * Tests the pool that hands out small handles for stored words. The handle list is a permutation
 * of all handles: those in use come first, and the in-use count marks where the free ones begin.
 * Taking a handle moves that border up by one; releasing one closes the gap and puts the handle
 * just behind the border, so it is the next to go out.
 */
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

using game::GamePool;

namespace {

class ElementPoolTest : public RdramTest {
protected:
    // The addresses leave 0x160 bytes for the elements, room for exactly 88 words, so a capacity
    // above 88 would run into the handle bytes.
    static constexpr std::uint32_t kHeader = 0x800F6000, kElements = 0x800F6010, kHandles = 0x800F6170;

    std::int32_t init(std::uint32_t capacity) {
        return recomp::call<std::int32_t>(rdram, &ctx, func_800151B4, kHeader, kElements, kHandles, capacity);
    }
    std::int32_t take(std::uint32_t word) { return recomp::call<std::int32_t>(rdram, &ctx, func_80015200, kHeader, word); }
    // Returns the position the handle had in the list, not the handle itself, or -1 if it was not
    // in use.
    std::int32_t release(std::uint32_t handle) {
        return recomp::call<std::int32_t>(rdram, &ctx, func_80015258, kHeader, handle);
    }
    std::vector<int> handles(std::uint32_t count) const {
        std::vector<int> out;
        for (std::uint32_t i = 0; i < count; i++) {
            out.push_back(recomp::load_u8(rdram, kHandles + i));
        }
        return out;
    }

    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    GamePool pool{rdram, kHeader};
};

TEST_F(ElementPoolTest, InitialisationThenTakesHandOutEveryHandleOnce) {
    pool.set_skipped_setup_list(0xDEAD);
    EXPECT_EQ(init(0x10058), 88);  // the capacity is the low 16 bits
    EXPECT_EQ(pool.capacity(), 88);
    EXPECT_EQ(pool.in_use(), 0);
    EXPECT_EQ(pool.skipped_setup_list(), 0u);
    EXPECT_EQ(pool.elements(), kElements);
    EXPECT_EQ(pool.handles(), kHandles);
    for (int h = 0; h < 88; h++) {
        EXPECT_EQ(take(0x80200000u + static_cast<std::uint32_t>(h)), h);
    }
    EXPECT_EQ(recomp::load_u32(rdram, kElements + 4 * 87), 0x80200057u);
    EXPECT_EQ(take(0x1234), -1);
    EXPECT_EQ(pool.in_use(), 88);
}

TEST_F(ElementPoolTest, ReleaseKeepsOrderAndMakesTheHandleNextOut) {
    init(88);
    for (int h = 0; h < 10; h++) {
        take(0x100u + static_cast<std::uint32_t>(h));
    }
    EXPECT_EQ(release(5), 5);
    EXPECT_EQ(pool.in_use(), 9);
    // Handles 6 to 9 each move down one place, and 5 lands at index 9, the first free place now
    // that nine are in use.
    EXPECT_EQ(handles(11), (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 8, 9, 5, 10}));
    EXPECT_EQ(recomp::load_u32(rdram, kElements + 4 * 5), 0x105u);  // left as it was
    EXPECT_EQ(take(0xABC), 5);
    EXPECT_EQ(recomp::load_u32(rdram, kElements + 4 * 5), 0xABCu);

    // Releasing the last handle taken only lowers the count.
    EXPECT_EQ(release(5), 9);
    EXPECT_EQ(pool.in_use(), 9);
    EXPECT_EQ(handles(11), (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 8, 9, 5, 10}));

    // Handles not in use, and values beyond a byte, are not found.
    for (std::uint32_t h : {5u, 10u, 0x100u, 0xFFFFFFFFu}) {
        EXPECT_EQ(release(h), -1) << h;
    }
    EXPECT_EQ(pool.in_use(), 9);

    // Two releases out of order: the free handles stay in order behind the in-use ones.
    EXPECT_EQ(release(0), 0);
    // With 5 and 0 already gone, handle 8 sits at index 6, which is the value returned.
    EXPECT_EQ(release(8), 6);
    EXPECT_EQ(handles(11), (std::vector<int>{1, 2, 3, 4, 6, 7, 9, 8, 0, 5, 10}));
    EXPECT_EQ(take(0), 8);
    EXPECT_EQ(take(0), 0);
    EXPECT_EQ(take(0), 5);
    EXPECT_EQ(take(0), 10);
}

TEST_F(ElementPoolTest, EmptyAndZeroCapacityPools) {
    init(4);
    // Handle 0 is in the list but lies behind the border, so it is not found and the count cannot
    // drop below zero.
    EXPECT_EQ(release(0), -1);
    EXPECT_EQ(pool.in_use(), 0);

    recomp::store_u8(rdram, kHandles, 0x77);
    EXPECT_EQ(init(0), 0);
    EXPECT_EQ(pool.capacity(), 0);
    // With no capacity, initialisation writes no handle, so the marker byte survives.
    EXPECT_EQ(recomp::load_u8(rdram, kHandles), 0x77);
    EXPECT_EQ(take(1), -1);
}

}  // namespace
