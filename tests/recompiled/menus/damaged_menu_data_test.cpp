// The menus over damaged data: element records, palettes and button codes whose addresses are 0
// or lie outside the console's memory are reported, left out and never written; the rest of each
// set works as it does with whole data (the other tests of this folder hold that behaviour).
#include <cstdint>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/menus/menu_fixture.hpp"
#include "support/child_process.hpp"

namespace {

using game::menus::kNoHandle;

// Addresses a damaged table may hold: missing data, a record running past the end of the
// console's memory, the first byte after it, an I/O address and one below KSEG0 (the last two
// lie beyond the host's window: a write there would crash the test).
constexpr std::uint32_t kDamaged[] = {0x00000000, 0x807FFFE0, 0x80800000, 0xA4600000, 0x7FFFFFF0};
// Bytes on both sides of the console's memory's end, filled before each step and compared after.
constexpr std::uint32_t kGuardFrom = 0x807FFF00, kGuardTo = 0x80800100;
constexpr std::uint8_t kGuardByte = 0xA5;

class MenuGuardTest : public test::MenuTest {
protected:
    MenuGuardTest() {
        for (std::uint32_t at = kGuardFrom; at < kGuardTo; at++) recomp::store_u8(rdram, at, kGuardByte);
    }
    void expect_guard_untouched(const std::string& what) const {
        for (std::uint32_t at = kGuardFrom; at < kGuardTo; at++) {
            if (recomp::load_u8(rdram, at) != kGuardByte) {
                ADD_FAILURE() << what << ": written at " << std::hex << at;
                return;
            }
        }
    }
    // Every element word of an in-use handle lies in the console's memory.
    void expect_pool_whole(std::uint32_t header, const std::string& what) const {
        const game::GamePool pool(rdram, header);
        for (std::uint32_t i = 0; i < pool.in_use(); i++) {
            const std::uint8_t h = recomp::load_u8(rdram, pool.handles() + i);
            const std::uint32_t element = recomp::load_u32(rdram, pool.elements() + 4 * std::uint32_t{h});
            EXPECT_TRUE(recomp::console_memory_range_valid(element, game::menus::kElementBytes))
                << what << ": handle " << unsigned{h} << " holds 0x" << std::hex << element;
        }
    }
};

std::vector<std::uint32_t> entries(std::uint32_t first, std::uint32_t count, std::uint32_t skipped = ~0u) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t e = first; e < first + count; e++) {
        if (e != skipped) out.push_back(e);
    }
    return out;
}

// One pooled set: how it opens and closes, its record table (the entries in the order of its
// handle list) and its handle list.
struct Set {
    const char* name;
    RecompiledFunction* open;
    std::uint32_t a0, a1;
    RecompiledFunction* close;
    std::uint32_t pool, records;
    std::vector<std::uint32_t> order;
    std::uint32_t handles, handle_bytes;
};

TEST_F(MenuGuardTest, EverySetLeavesOutItsDamagedRecordsKeepsTheRestAndWritesNothingOutside) {
    std::vector<std::uint32_t> backdrop = entries(5, 18);
    for (const std::uint32_t e : entries(24, 10)) backdrop.push_back(e);
    const Set sets[] = {
        {"backdrop", func_80089130, 1, 0, func_8008943C, game::kSceneImagePool, game::kPooledElementRecords, backdrop,
         game::kBackdropHandles, 2},
        {"choice page", func_80088640, 0, 0, func_800887C4, game::kImagePool, game::kChoicePageRecords,
         entries(0, 29, 5), game::kChoicePageHandles, 4},
        {"option page", func_80088A80, 1, 0, func_80088C64, game::kImagePool, game::kOptionPageRecords, entries(0, 55),
         game::kOptionPageHandles, 4},
        {"dialogue panel", func_800894B8, 30, 174, func_80089A4C, game::kImagePool, game::kDialoguePanelRecords,
         entries(0, 4), game::kDialoguePanelHandles, 2},
        {"prompt set 1", func_80089AC0, 1, 0, func_80089C90, game::kImagePool, game::kPromptSetRecords, entries(0, 4),
         game::kPromptSetHandles, 2},
        {"prompt set 3", func_80089AC0, 3, 0, func_80089C90, game::kImagePool, game::kPromptSetRecords, entries(8, 2),
         game::kPromptSetHandles, 2},
    };
    for (const Set& set : sets) {
        // Every second place of the list names a damaged record; the others keep their records.
        std::vector<std::uint32_t> kept(set.order.size());
        std::uint32_t good = 0;
        for (std::uint32_t p = 0; p < set.order.size(); p++) {
            const std::uint32_t at = set.records + 4 * set.order[p];
            kept[p] = recomp::load_u32(rdram, at);
            if (p % 2 == 1) {
                recomp::store_u32(rdram, at, kDamaged[(p / 2) % std::size(kDamaged)]);
            } else {
                good++;
            }
        }
        recomp::call<void>(rdram, &ctx, set.open, set.a0, set.a1);
        const game::GamePool pool(rdram, set.pool);
        EXPECT_EQ(pool.in_use(), good) << set.name;
        expect_pool_whole(set.pool, set.name);
        for (std::uint32_t p = 0; p < set.order.size(); p++) {
            const std::uint32_t handle = set.handle_bytes == 4 ? recomp::load_u32(rdram, set.handles + 4 * p)
                                                               : recomp::load_u16(rdram, set.handles + 2 * p);
            const auto e = game::menus::pooled(rdram, set.pool, handle);
            if (p % 2 == 1) {
                EXPECT_EQ(handle, set.handle_bytes == 4 ? kNoHandle : 0xFFFFu) << set.name << " place " << p;
                EXPECT_FALSE(e.has_value()) << set.name << " place " << p;
            } else {
                ASSERT_TRUE(e.has_value()) << set.name << " place " << p;
                EXPECT_EQ(e->address(), kept[p]) << set.name << " place " << p;
            }
        }
        recomp::call<void>(rdram, &ctx, set.close);
        EXPECT_EQ(pool.in_use(), 0) << set.name;
        expect_guard_untouched(set.name);
        for (std::uint32_t p = 0; p < set.order.size(); p++) recomp::store_u32(rdram, set.records + 4 * set.order[p], kept[p]);
    }
}

TEST_F(MenuGuardTest, TheMenuRunsItsPagesWithoutTheImagesItsDataLacks) {
    // The menu's own records and elements A and B missing, as on a cartridge without menu data.
    for (std::uint32_t k = 0; k < game::kMenuElementRecords.count(); k++) {
        recomp::store_u32(rdram, game::kMenuElementRecords + 4 * k, k % 3 == 0 ? 0 : kDamaged[k % std::size(kDamaged)]);
    }
    recomp::store_u32(rdram, game::kPooledElementRecords + 4 * 0, 0);
    recomp::store_u32(rdram, game::kPooledElementRecords + 4 * 23, 0x80800000);
    build_menu();
    EXPECT_EQ(pool().in_use(), 0);
    EXPECT_FALSE(game::menus::image(rdram, 5).has_value());
    EXPECT_FALSE(game::menus::element_a(rdram).has_value());
    // Page 0 with a cursor move, A to the start prompt, B back to the grid, then the erase road.
    stick(0, -80);
    pages();
    EXPECT_EQ(cursor(), 2);
    stick(0, 0);
    press(game::menus::Button::A);
    pages();
    EXPECT_EQ(page(), game::menus::kPageSlide);
    release_all();
    until_page_changes();
    until_page_changes();
    EXPECT_EQ(page(), game::menus::kPageStartPrompt);
    pages();
    press(game::menus::Button::B);
    pages();
    EXPECT_EQ(page(), game::menus::kPagePanelReturn);
    release_all();
    until_page_changes();
    EXPECT_EQ(page(), game::menus::kPageSlotChoice);
    pages();
    press(game::menus::Button::L);
    pages();
    release_all();
    until_page_changes();
    EXPECT_EQ(page(), game::menus::kPageEraseChoice);
    pages();
    press(game::menus::Button::A);
    pages();
    release_all();
    pages(3);
    EXPECT_EQ(page(), game::menus::kPageEraseConfirm);
    press(game::menus::Button::B);
    pages();
    EXPECT_EQ(page(), game::menus::kPageSlotChoice);
    game::menus::release_menu_images(rdram, &ctx);
    expect_guard_untouched("the menu's pages");
}

TEST_F(MenuGuardTest, ADamagedRecordIsReportedOnceAndAPaletteOutsideMemoryIsNotWritten) {
    // In a child: the reports seen are process-wide, and this test needs its first one.
    test::expect_in_child_process([&] {
        constexpr std::uint32_t kMissing = 0x9ABC0000;
        recomp::store_u32(rdram, game::kDialoguePanelRecords + 4 * 1, kMissing);
        game::ImageElement(rdram, recomp::load_u32(rdram, game::kDialoguePanelRecords)).set_palette(0x80800000);
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < 2; i++) {
            recomp::call<void>(rdram, &ctx, func_800894B8, 30u, 174u);
            recomp::call<void>(rdram, &ctx, func_80089A4C);
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string line =
            "An image element record at 0x9ABC0000 lies outside the console's memory; that image is left out\n";
        EXPECT_NE(err.find(line), std::string::npos) << err;
        EXPECT_EQ(err.find(line), err.rfind(line)) << "reported once: " << err;
        const game::ImageElement first(rdram, recomp::load_u32(rdram, game::kDialoguePanelRecords));
        EXPECT_EQ(std::make_tuple(first.x(), first.alpha(), first.sort_key(), first.visible()),
                  std::make_tuple(30, 0x88, 110, 1))
            << "the first panel element is whole; only its palette is left alone";
        expect_guard_untouched("the dialogue panel");
    });
}

TEST_F(MenuGuardTest, AButtonCodeOutsideMemoryNeverMatchesAndTheOthersStillDo) {
    constexpr std::uint32_t kCodeAt = 0x80450000;
    // Code 0: no record; code 1: 0xFFFF presses, whose masks would run past the end; code 2: one
    // press of A, in place; the others: 0 too.
    for (std::uint32_t k = 0; k < 7; k++) recomp::store_u32(rdram, game::kButtonCodes + 4 * k, 0);
    recomp::store_u32(rdram, game::kButtonCodes + 4, 0x807FFFF0);
    recomp::store_u16(rdram, 0x807FFFF0, 0xFFFF);
    recomp::store_u32(rdram, game::kButtonCodes + 8, kCodeAt);
    recomp::store_u16(rdram, kCodeAt, 1);
    recomp::store_s16(rdram, kCodeAt + 2, 77);
    recomp::store_u16(rdram, kCodeAt + 4, 0x8000);
    input(0).set_pressed(0x8000);
    recomp::call<void>(rdram, &ctx, func_80077A48);
    EXPECT_EQ(calls(), Calls{"sound 77 0"});
    EXPECT_EQ(recomp::load_u16(rdram, game::kDebugSwitch), 1u << 2);
}

}  // namespace
