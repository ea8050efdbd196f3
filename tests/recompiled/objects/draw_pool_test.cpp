// Runs of the draw pool: allocation against the free count and the reserve, release with the
// table closed up and the objects' links moved down.
#include <cstdint>
#include <set>

#include <gtest/gtest.h>

#include "port_hooks/draw_distance_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/heap.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

using game::GameObject;
namespace pool = zentorik::draw_distance;

// Works on the pool's table of 2048 record addresses. The counter is the number of positions in
// use, so positions below it are taken and those from it upwards are free.
class DrawPoolTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    std::uint32_t table = 0;

    DrawPoolTest() {
        // The pool keeps its state outside the fixture, so it is cleared before and after each
        // test.
        pool::reset();
        ::testing::internal::CaptureStdout();
        // The heap is placed before the pool is allocated, and the table's address is read only
        // after that. Output printed while placing it is captured and dropped.
        recomp::place_recomp_heap(rdram, 0x81000000);
        ::testing::internal::GetCapturedStdout();
        pool::allocate_model_pool(rdram);
        table = pool::first_table_address();
        // Position i starts with record i, so any later move shows in the table.
        for (std::uint32_t i = 0; i < 2048; i++) recomp::store_u32(rdram, table + 4 * i, record(i));
    }
    ~DrawPoolTest() override { pool::reset(); }

    static std::uint32_t record(std::uint32_t i) { return 0x80900000 + 856 * i; }
    std::uint32_t at(std::uint32_t position) { return recomp::load_u32(rdram, table + 4 * position); }
    std::uint16_t counter() { return recomp::load_u16(rdram, game::kDrawPoolCounter); }
    // Returns the first position of the new run, which is the counter before the call, or -1 when
    // the run doesn't fit.
    std::int32_t allocate(std::uint32_t count) { return recomp::call<std::int32_t>(rdram, &ctx, func_8001F7FC, count); }
    void release(std::uint32_t first, std::uint32_t count) { recomp::call<void>(rdram, &ctx, func_8001F878, first, count); }
    // The object's model word holds the first position of its run; this is the link that a release
    // has to correct.
    GameObject object(std::uint32_t slot, std::uint16_t in_use, std::uint32_t run) {
        const GameObject o = GameObject::element(rdram, game::kGameObjects, slot);
        o.set_in_use(in_use);
        o.set_model(run);
        return o;
    }
};

TEST_F(DrawPoolTest, TheLast32PositionsAreTakenOnlyWhileTheGameIsPaused) {
    struct Case {
        std::uint8_t pause;
        std::uint16_t counter;
        std::uint32_t count;
        std::int32_t result;
        std::uint16_t counter_after;
    };
    // Unpaused, 2048 - 32 = 2016 positions can be taken; paused, all 2048.
    const Case cases[] = {
        {0, 0, 2016, 0, 2016},          // exactly the free count
        {0, 0, 2017, -1, 0},            // one more fails and changes nothing
        {0, 2016, 1, -1, 2016},
        {1, 2016, 32, 2016, 2048},      // paused: the reserve too
        {1, 2016, 33, -1, 2016},
        {0, 100, 0, 100, 100},          // nothing asked: the counter comes back
        {2, 10, 0x10005, 10, 15},       // only the low 16 bits of the count
    };
    const game::PlayState play(rdram, game::kPlayState);
    for (const Case& c : cases) {
        play.set_pause(c.pause);
        // Sets the counter anew, so no case depends on the one before.
        recomp::store_u16(rdram, game::kDrawPoolCounter, c.counter);
        EXPECT_EQ(allocate(c.count), c.result) << c.counter << " + " << c.count;
        EXPECT_EQ(counter(), c.counter_after) << c.counter << " + " << c.count;
    }
}

TEST_F(DrawPoolTest, AReleasedRunGoesToTheEndAndTheRunsAboveItMoveDownWithTheirObjects) {
    recomp::store_u16(rdram, game::kDrawPoolCounter, 10);
    const GameObject below = object(0, 1, 0);       // positions 0, 1
    const GameObject released = object(1, 1, 2);    // positions 2 .. 4
    const GameObject above = object(2, 1, 5);       // positions 5 .. 9
    const GameObject unused = object(3, 0, 7);      // not in use: its link stays
    const GameObject no_run = object(4, 1, 0xFFFF);

    // Frees positions 2 to 4, in the middle of the used part, so the runs above have to close the
    // gap.
    release(2, 3);

    EXPECT_EQ(counter(), 7);
    EXPECT_EQ(at(0), record(0));
    EXPECT_EQ(at(1), record(1));
    // Each position from 2 on takes the record three further up. This ends at 2044, because the
    // last three positions receive the released records in their old order.
    for (std::uint32_t p = 2; p < 2045; p++) ASSERT_EQ(at(p), record(p + 3)) << p;
    EXPECT_EQ(at(2045), record(2));
    EXPECT_EQ(at(2046), record(3));
    EXPECT_EQ(at(2047), record(4));
    EXPECT_EQ(below.model(), 0u);
    EXPECT_EQ(released.model(), static_cast<std::uint32_t>(-1));  // its own link moves down as well
    // The run began at 5 and lost three positions below it. The object below the gap keeps its 0.
    EXPECT_EQ(above.model(), 2u);
    // Position 7 lies above the gap too, but only objects in use are corrected.
    EXPECT_EQ(unused.model(), 7u);
    EXPECT_EQ(no_run.model(), 0xFFFFu);

    // The free positions hold every record not in use, once each.
    std::set<std::uint32_t> records;
    for (std::uint32_t p = 0; p < 2048; p++) records.insert(at(p));
    // A set drops duplicates, so 2048 different addresses mean that no record was lost or entered
    // twice.
    EXPECT_EQ(records.size(), 2048u);
}

TEST_F(DrawPoolTest, ARunThatEndsAtTheTablesEndAndAnEmptyRunAreReleasedInPlace) {
    recomp::store_u16(rdram, game::kDrawPoolCounter, 2048);
    // 2040 + 8 is the table's end: nothing lies above the run, so only the counter changes.
    release(2040, 8);
    EXPECT_EQ(counter(), 2040);
    for (std::uint32_t p = 0; p < 2048; p++) ASSERT_EQ(at(p), record(p)) << p;

    // A count of 0 has no gap to close, so table and counter must stay as they are.
    release(5, 0);
    EXPECT_EQ(counter(), 2040);
    for (std::uint32_t p = 0; p < 2048; p++) ASSERT_EQ(at(p), record(p)) << p;
}

}  // namespace
