// The wide-screen backgrounds: which columns of a row the game's tile emitter runs for, and the
// generated list that moves its texture rectangles across the logical screen.
#include <vector>

#include <gtest/gtest.h>

#include "port_hooks/game_hooks.hpp"
#include "port_hooks/widescreen_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/heap.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace widescreen_hooks_test {

using namespace zentorik::widescreen;
using Words = std::vector<std::uint32_t>;

// One run of the tile emitter as the fake saw it.
struct EmitterRun {
    std::uint32_t a0, a1, repeat, second_word;
    float x;
    bool operator==(const EmitterRun&) const = default;
};

float g_width = 320.0f;
std::vector<EmitterRun> g_runs;
Words g_emitted;  // the commands each run writes at the list pointer

// The game's tile emitter: records its arguments and appends g_emitted at the list pointer in a0.
void fake_emitter(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint32_t cell = recomp::arg_u32(ctx, reg::a0), sp = recomp::arg_u32(ctx, reg::sp);
    g_runs.push_back({cell, recomp::arg_u32(ctx, reg::a1), recomp::load_u32(rdram, sp + 0x24),
                      recomp::load_u32(rdram, sp + 0x40), recomp::load_f32(rdram, sp + 0x30)});
    std::uint32_t at = recomp::load_u32(rdram, cell);
    for (std::uint32_t w : g_emitted) {
        recomp::store_u32(rdram, at, w);
        at += 4;
    }
    recomp::store_u32(rdram, cell, at);
}

// A texture rectangle (ulx, uly)-(lrx, lry) in quarter pixels on tile 5, with its two companions.
Words texture_rectangle(std::uint32_t ulx, std::uint32_t uly, std::uint32_t lrx, std::uint32_t lry) {
    return {0xE4000000 | lrx << 12 | lry, 5u << 24 | ulx << 12 | uly, 0xE1000000, 0x00200040, 0xF1000000, 0x04000400};
}

class WidescreenTest : public RdramTest {
protected:
    static constexpr std::uint32_t kPointerCell = 0x80600000, kCallerSp = 0x806FFF00;
    test::GameOverrides overrides{{"func_8008010C", fake_emitter}};
    RegisterContext ctx = test::context_with_stack(kCallerSp);
    const std::uint32_t list = game::GfxFrame::element(rdram, game::kGfxFrames, 1).display_list_address() + 0x40;

    WidescreenTest() {
        g_width = 320.0f;
        g_runs.clear();
        g_emitted = texture_rectangle(0, 0, 1280, 64);
        g_emitted.insert(g_emitted.end(), {0xE7000000, 0});
        ::testing::internal::CaptureStdout();
        recomp::place_recomp_heap(rdram, 0x81000000);
        ::testing::internal::GetCapturedStdout();
        zentorik::game_hooks::install_hook_policy({.logical_width = [] { return g_width; }});
        reset();
        recomp::store_u32(rdram, kPointerCell, list);
        for (std::uint32_t i = 0; i < 2 * game::kBackgroundPanels.count(); i += 2) {
            // descriptor (row, column): 0x100 * row + column, then its stack word
            recomp::store_u32(rdram, game::kBackgroundPanels + 4 * i, 0x100 * (i / 8) + (i / 2) % 4);
            recomp::store_u32(rdram, game::kBackgroundPanels + 4 * i + 4, 0xA000 + i / 2);
        }
        for (std::uint32_t off = 0x10; off < 0x48; off += 4) {
            recomp::store_u32(rdram, kCallerSp + off, 0x5000 + off);
        }
    }
    ~WidescreenTest() override {
        reset();
        zentorik::game_hooks::install_hook_policy({});
    }
    // One call of the hook as the background set-up makes it.
    void tile(std::uint32_t row, std::uint32_t column, float x, std::uint32_t s0 = 0, std::uint32_t s1 = 0) {
        ctx.r[reg::s0] = s0;
        ctx.r[reg::s1] = s1;
        ctx.r[reg::a0] = recomp::sign_extend(kPointerCell);
        ctx.r[reg::v0] = recomp::sign_extend(game::kBackgroundPanels + 32 * row + 8 * column);
        recomp::store_f32(rdram, kCallerSp + 0x30, x);
        zentorik::widescreen::draw_background_hook(rdram, &ctx);
    }
    std::uint32_t heap_used() const { return recomp::heap_stats(rdram).allocated; }
    Words words_at(std::uint32_t address, std::size_t n) const {
        Words w;
        for (std::size_t i = 0; i < n; i++) {
            w.push_back(recomp::load_u32(rdram, address + static_cast<std::uint32_t>(4 * i)));
        }
        return w;
    }
};

TEST_F(WidescreenTest, TheWidthAndTheRowOffsetChooseTheColumnsDrawn) {
    struct Case {
        float width, x;
        std::vector<std::uint32_t> descriptors;  // a1 of each emitter run (row 1, column 0)
        bool own;                                // the game's own call instead
    };
    const Case cases[] = {
        {320.0f, 0.0f, {}, true},
        {323.2f, 0.0f, {}, true},
        {2048.5f, 0.0f, {}, true},
        {426.67f, 0.0f, {0x103, 0x100, 0x101}, false},  // columns -1, 0, 1
        {426.67f, 100.0f, {0x103, 0x100}, false},       // columns -1, 0
        {2048.0f, 0.0f, {0x101, 0x102, 0x103, 0x100, 0x101, 0x102, 0x103}, false},  // -3 .. 3
    };
    for (const Case& c : cases) {
        g_width = c.width;
        g_runs.clear();
        recomp::store_u32(rdram, kPointerCell, list);
        tile(1, 0, c.x);
        std::vector<std::uint32_t> descriptors;
        for (const EmitterRun& run : g_runs) {
            descriptors.push_back(run.a1);
        }
        if (c.own) {
            ASSERT_EQ(g_runs.size(), 1u) << c.width;
            EXPECT_EQ(g_runs[0], (EmitterRun{kPointerCell, 0, 0x5024, 0x5040, c.x})) << c.width;  // caller's a1
            EXPECT_EQ(heap_used(), 0u) << "no block for the console's width";
        } else {
            EXPECT_EQ(descriptors, c.descriptors) << c.width << " " << c.x;
            EXPECT_EQ(recomp::load_u32(rdram, kPointerCell), list + 24);
        }
    }
}

TEST_F(WidescreenTest, EachColumnRunsOnItsOwnStackAndTheGameListCallsTheGeneratedList) {
    g_width = 426.67f;
    tile(1, 1, 0.0f);
    ASSERT_EQ(g_runs.size(), 3u);
    const std::uint32_t cell = g_runs[0].a0;
    const std::uint32_t block = cell - kScratchCell;
    // j = -1, 0, 1 from column 1: columns 0, 1, 2 with their stack words; 0x24 marks the repeats.
    EXPECT_EQ(g_runs[0], (EmitterRun{cell, 0x100, 1, 0xA004, 0.0f}));
    EXPECT_EQ(g_runs[1], (EmitterRun{cell, 0x101, 0x5024, 0xA005, 0.0f}));
    EXPECT_EQ(g_runs[2], (EmitterRun{cell, 0x102, 1, 0xA006, 0.0f}));
    EXPECT_EQ(recomp::load_u32(rdram, block + kEmitterStack + 0x10), 0x5010u);  // the caller's stack words
    EXPECT_EQ(recomp::load_u32(rdram, block + kEmitterStack + 0x44), 0x5044u);

    EXPECT_EQ(words_at(list, 6), (Words{0x00525464, 0x10000064, 0x6400002C, 1, 0x06000000, block}));
    Words expected{0x6400002C, 0, 0x64000033, 2};
    for (std::int32_t shift : {-1280, 0, 1280}) {
        const auto x = [shift](std::uint32_t v) { return ((v + static_cast<std::uint32_t>(shift)) & 0xFFFF) << 16; };
        expected.insert(expected.end(), {0x64000002, 0x04004005, x(0) | 0, x(1280) | 64, 0x00200040, 0x04000400,
                                         0xE7000000, 0});
    }
    expected.insert(expected.end(), {0x64000033, 0, 0xB8000000, 0});
    EXPECT_EQ(words_at(block, expected.size()), expected);

    // The next row goes after it in the same block; the row's other tiles draw nothing.
    g_runs.clear();
    tile(2, 1, 0.0f, 1, 0);
    EXPECT_EQ(words_at(list + 24, 6).back(), block + 4 * expected.size());
    tile(2, 2, 0.0f, 1, 1);
    EXPECT_EQ(g_runs.size(), 3u);
    EXPECT_EQ(recomp::load_u32(rdram, kPointerCell), list + 48);
}

TEST_F(WidescreenTest, ShiftsWrapAtSixteenBitsAndALoneRectangleAtTheEndIsCopied) {
    g_width = 1000.0f;
    g_emitted = {0xE7000000, 0};
    const Words rectangle = texture_rectangle(0, 8, 1280, 72);
    g_emitted.insert(g_emitted.end(), rectangle.begin(), rectangle.end());
    g_emitted.insert(g_emitted.end(), {0xE4000000 | 1280 << 12 | 64, 0});  // no companions follow
    tile(0, 0, -106.75f);
    ASSERT_EQ(g_runs.front().a1, 0x003u);  // j = -1 from column 0: column 3
    const std::uint32_t block = g_runs[0].a0 - kScratchCell;
    EXPECT_EQ(words_at(block + 16, 12), (Words{0xE7000000, 0, 0x64000002, 0x04004005, 0xF9550008,
                                                (((1280u - 1707u) & 0xFFFF) << 16) | 72, 0x00200040, 0x04000400,
                                                0xE4000000 | 1280 << 12 | 64, 0, 0xE7000000, 0}));
}

TEST_F(WidescreenTest, CallsThatAreNotForAFramesBackgroundDrawTheGamesOwnTiles) {
    g_width = 426.67f;
    recomp::store_u32(rdram, kPointerCell, 0x80200000);  // a list outside both frame records
    tile(0, 1, 0.0f);
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].a0, kPointerCell);
    EXPECT_EQ(heap_used(), 0u);

    g_runs.clear();
    recomp::store_u32(rdram, kPointerCell, list);
    tile(0, 0, 0.0f);  // a frame that draws wide
    g_runs.clear();
    ctx.r[reg::s0] = 1;
    ctx.r[reg::s1] = 0;
    ctx.r[reg::v0] = recomp::sign_extend(game::kBackgroundPanels + 96);  // past the table
    zentorik::widescreen::draw_background_hook(rdram, &ctx);
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].a0, kPointerCell);

    // The game's list left its frame record between two rows: nothing is written there.
    ::testing::internal::CaptureStderr();
    const std::uint32_t records_end = game::kGfxFrames + 2 * game::GfxFrame::kSize;
    recomp::store_u32(rdram, kPointerCell, records_end - 16);
    g_emitted = {};
    g_runs.clear();
    tile(1, 0, 0.0f, 1, 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_runs.back().a0, kPointerCell);
    EXPECT_EQ(recomp::load_u32(rdram, records_end - 16), 0u);
}

TEST_F(WidescreenTest, AnOverflowDrawsTheGamesOwnTilesForTheRestOfTheFrame) {
    ::testing::internal::CaptureStderr();
    g_width = 426.67f;
    g_emitted.assign((kScratchEnd - kScratchStart) / 4 + 2, 0);  // one command past the scratch area
    tile(0, 0, 0.0f);
    ASSERT_EQ(g_runs.size(), 2u);  // the column that overflowed, then the game's own tile
    EXPECT_EQ(g_runs[1].a0, kPointerCell);
    g_runs.clear();
    tile(0, 1, 0.0f, 0, 1);
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].a0, kPointerCell);

    // Lists that fill the block: the row that does not fit falls back, the earlier ones stay.
    g_width = 2048.0f;
    g_emitted.assign(0x1000 / 4, 0);
    recomp::store_u32(rdram, kPointerCell, list);
    g_runs.clear();
    tile(0, 0, 0.0f);
    EXPECT_EQ(g_runs.size(), 7u);
    EXPECT_EQ(recomp::load_u32(rdram, kPointerCell), list + 24);
    g_runs.clear();
    tile(1, 0, 0.0f, 1, 0);
    EXPECT_EQ(g_runs.size(), 8u);
    EXPECT_EQ(g_runs.back().a0, kPointerCell);
    EXPECT_EQ(recomp::load_u32(rdram, kPointerCell), list + 24 + 0x1000);  // the game's own tile after the call
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Wide-screen background lists do not fit"),
              std::string::npos);
}

TEST_F(WidescreenTest, EachFrameRecordKeepsItsBlockUntilAReset) {
    g_width = 426.67f;
    tile(0, 0, 0.0f);
    const std::uint32_t used = heap_used();
    EXPECT_GE(used, kBlockBytes);
    recomp::store_u32(rdram, kPointerCell, list);
    tile(0, 0, 0.0f);
    EXPECT_EQ(heap_used(), used);
    recomp::store_u32(rdram, kPointerCell, game::GfxFrame::element(rdram, game::kGfxFrames, 0).display_list_address());
    tile(0, 0, 0.0f);
    EXPECT_GT(heap_used(), used);  // the other record's block
    const std::uint32_t both = heap_used();
    reset();
    recomp::store_u32(rdram, kPointerCell, list);
    tile(0, 0, 0.0f);
    EXPECT_GT(heap_used(), both);
}

}  // namespace widescreen_hooks_test
}  // namespace
