// The erase and copy roads of the menu over a synthetic save image: the wobble, the choices and
// confirmations, and the write pages that change the slots and wait for the save thread.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/menus/menu_fixture.hpp"

namespace {

using namespace game::menus;
using Calls = std::vector<std::string>;

// Drives the erase, copy and wipe pages frame by frame with pages(), with the fixture noting
// sounds, ROM loads and thread starts as text. Reading calls() also empties that list, so a bare
// calls() drops what earlier steps noted before the part under test.
class EraseAndCopy : public test::MenuTest {
protected:
    EraseAndCopy() {
        build_menu();
        // A synthetic save image: every byte of slot n is 0x10 n + its offset's low nibble.
        for (std::uint32_t n = 0; n < 4; n++) {
            for (std::uint32_t i = 0; i < game::SaveSlot::kSize; i++) {
                // The filler tells both slot and offset apart: offset 0x12 holds 0x12 in slot 0,
                // 0x22 in slot 1 and 0x32 in slot 2. A byte that was copied, cleared or left alone
                // can thus be recognised.
                recomp::store_u8(rdram, slot(n).address() + i, static_cast<std::uint8_t>(0x10 * (n + 1) + (i & 0xF)));
            }
            // This comes after the fill because it replaces one filler byte, the one at offset
            // 0x10.
            slot(n).set_started_progress(static_cast<std::uint8_t>(n + 1));
        }
        state().set_current_mode(300);
        state().set_requested_mode(300);
    }
    // One press of a button on its own frame, then its release on the next.
    void tap(Button b) {
        // The released frame goes first so that the press counts as new even if the same button
        // ended the previous step. The button is still down on return, so callers release it
        // before they go on.
        release_all();
        pages();
        press(b);
        pages();
    }
    void push_right() {
        release_all();
        stick(61, 0);
        pages();
        stick(0, 0);
    }
    std::vector<std::uint8_t> bytes(std::uint32_t n) const {
        std::vector<std::uint8_t> out;
        for (std::uint32_t i = 0; i < game::SaveSlot::kSize; i++) out.push_back(byte(slot(n).address() + i));
        return out;
    }
    // Runs the write page until the thread start, then the waiting page until the busy word clears.
    void write_through(std::uint8_t waiting_page) {
        release_all();
        // Counting starts at 2 because the caller has already run the write page's first frame,
        // the one that changes the slot and enters mode 2000. Seven quiet frames here make eight.
        for (int i = 2; i < 9; i++) {
            pages();
            EXPECT_TRUE(calls().empty()) << "frame " << i;
            EXPECT_EQ(state().current_mode(), 2000);
        }
        pages();  // the ninth frame starts the thread
        EXPECT_EQ(calls(), Calls{"save thread"});
        EXPECT_EQ(page(), waiting_page);
        for (int i = 0; i < 5; i++) pages();
        EXPECT_EQ(page(), waiting_page) << "the thread still runs";
        // The test plays the thread's part: it clears the busy word itself, and the next frame
        // leaves the waiting page.
        recomp::store_u32(rdram, game::kSaveBusy, 0);
        pages();
    }
};

TEST_F(EraseAndCopy, AnErasedSlotIsFreshExceptTheBytesTheGameLeavesAndIsWritten) {
    set_cursor(0);
    press(Button::L);
    pages();
    ASSERT_EQ(page(), kPageEraseWobble);
    calls();
    release_all();
    std::vector<int> xs;
    for (int i = 0; i < 26; i++) {
        press(Button::A);  // ignored by the wobble
        pages();
        // The first frame is not recorded. Frames 1 to 24 give the 24 positions below, a pattern
        // that repeats every ten frames, and the last frame changes the page.
        if (i > 0 && page() == kPageEraseWobble) xs.push_back(image(13).x());
    }
    EXPECT_EQ(page(), kPageEraseChoice);
    EXPECT_EQ(xs, (std::vector<int>{28, 28, 29, 30, 30, 29, 28, 28, 28, 28, 28, 28, 29, 30, 30, 29, 28, 28, 28, 28,
                                    28, 28, 29, 30}));
    // The last recorded position was 30, so 28 shows that leaving the wobble puts the image back
    // at rest.
    EXPECT_EQ(image(13).x(), 28);
    EXPECT_EQ(image(2).visible(), 0);

    push_right();
    EXPECT_EQ(cursor(), 1);
    tap(Button::A);
    EXPECT_EQ(page(), kPageEraseConfirm);
    calls();
    release_all();
    pages();  // the first frame of the confirmation: A and B shown, bobbing
    EXPECT_EQ(std::make_tuple(element_a().visible(), element_a().y(), window().text()),
              std::make_tuple(1, 192, kTexts + 0x300));
    const std::vector<std::uint8_t> before = bytes(1);
    press(Button::A);
    pages();
    EXPECT_EQ(page(), kPageEraseWrite);
    EXPECT_EQ(std::make_tuple(element_a().visible(), image(80).alpha(), image(2).visible()), std::make_tuple(0, 64, 1));
    EXPECT_EQ(calls(), Calls{"sound 173 0"});

    recomp::store_u32(rdram, game::kSaveBusy, 1);
    pages();  // the first frame of page 23 writes the fresh slot and enters saving
    const game::SaveSlot s = slot(1);
    // Slot 1's filler bytes are all 0x20 or more, so a zero here was really written. A fresh slot
    // is not all zeros: health, lives and the saved word get starting values.
    EXPECT_EQ(std::make_tuple(s.started_progress(), s.health(), s.lives(), s.items(), s.progress(), s.saved_word(),
                              s.options(), s.saved_values(17), s.leading_bytes(0)),
              std::make_tuple(0, 25, 2, 0, 0ull, 594000u, 0, 0, 0));
    const std::vector<std::uint8_t> after = bytes(1);
    for (const std::uint32_t kept : {0x11u, 0x25u, 0x4Au, 0x4Bu, 0x4Cu, 0x4Du, 0x4Eu, 0x4Fu}) {
        EXPECT_EQ(after[kept], before[kept]) << kept;
    }
    EXPECT_EQ(byte(game::kSaveSlotByte), 1);
    EXPECT_EQ(state().current_mode(), 2000);
    recomp::store_u32(rdram, game::kSaveBusy, 1);
    write_through(kPageEraseWait);
    EXPECT_EQ(std::make_tuple(page(), entry(), cursor(), state().current_mode()), std::make_tuple(0, 0, 0, 300));
    // The list was emptied when the thread start was checked, so these two loads, in this order,
    // belong to the wait and its end.
    EXPECT_EQ(calls(), (Calls{"rom 0x3FB080 0x801DBFE0 0x7E0", "rom 0x3FB860 0x801DD980 0x200"}));
    EXPECT_EQ(bytes(0)[0x10], 1) << "no other slot changes";
}

TEST_F(EraseAndCopy, ACopyRefusesItsSourceAndCarriesEveryFieldButTheUnusedBytes) {
    set_cursor(0);
    press(Button::R);
    pages();
    release_all();
    // The copy road opens with a wobble of the same length as the erase road's, so 26 frames reach
    // the source choice.
    for (int i = 0; i < 26; i++) pages();
    ASSERT_EQ(page(), kPageCopySource);
    EXPECT_EQ(image(15).x(), 212);
    tap(Button::A);  // source: slot 0
    EXPECT_EQ(std::make_tuple(page(), byte(game::kCopySource), image(83).visible(), image(83).x(), image(83).y()),
              std::make_tuple(kPageCopyDestination, 0, 1, 28, 91));
    calls();
    tap(Button::A);  // the source again
    EXPECT_EQ(page(), kPageCopyDestination);
    EXPECT_EQ(calls(), Calls{"sound 174 0"});
    release_all();
    // The slots form a grid two wide: right adds 1 to the cursor and down adds 2, so this goes
    // from slot 0 to slot 2.
    stick(0, -61);
    pages();  // down to slot 2
    stick(0, 0);
    tap(Button::A);
    EXPECT_EQ(std::make_tuple(page(), image(84).visible(), image(84).x(), image(84).y()),
              std::make_tuple(kPageCopyConfirm, 1, 34, 161));
    release_all();
    pages();
    const std::vector<std::uint8_t> source = bytes(0), destination = bytes(2);
    press(Button::A);
    pages();
    EXPECT_EQ(std::make_tuple(page(), image(83).visible(), image(84).visible()), std::make_tuple(kPageCopyWrite, 0, 0));
    calls();
    recomp::store_u32(rdram, game::kSaveBusy, 1);
    pages();
    const std::vector<std::uint8_t> copied = bytes(2);
    for (std::uint32_t i = 0; i < game::SaveSlot::kSize; i++) {
        // Offsets 0x11, 0x25 and those from 0x4A on keep the destination's bytes, the same ones an
        // erase leaves. For example, offset 0x12 turns from 0x32 into 0x12, while offset 0x11
        // stays 0x31.
        const bool carried = i < 0x4A && i != 0x11 && i != 0x25;
        EXPECT_EQ(copied[i], carried ? source[i] : destination[i]) << i;
    }
    EXPECT_EQ(byte(game::kSaveSlotByte), 2);
    write_through(kPageCopyWait);
    EXPECT_EQ(std::make_tuple(page(), cursor()), std::make_tuple(0, 0));
}

TEST_F(EraseAndCopy, BOnAnyChoiceOrConfirmationGoesBackToPageZeroWithTheCursorAtZero) {
    for (const std::uint8_t p : {kPageEraseChoice, kPageEraseConfirm, kPageCopySource, kPageCopyDestination, kPageCopyConfirm}) {
        set_page(p);
        recomp::store_u8(rdram, game::kPageEntry, 0);
        set_cursor(3);
        // Both marks are switched on first, so a mark found hidden afterwards was hidden by the B
        // press.
        image(83).set_visible(1);
        image(84).set_visible(1);
        release_all();
        pages();
        press(Button::B);
        pages();
        EXPECT_EQ(std::make_tuple(page(), cursor(), entry()), std::make_tuple(0, 0, 0)) << int{p};
        // This relies on the copy pages being numbered after the erase pages.
        const bool copy = p >= kPageCopySource;
        EXPECT_EQ(image(copy ? 82 : 80).alpha(), 64) << int{p};
        EXPECT_EQ(image(copy ? 1 : 3).visible(), 1) << int{p};
        EXPECT_EQ(image(83).visible(), copy ? 0 : 1) << int{p};
        // Only the destination choice and the copy confirmation hide image 84; the source choice
        // hides image 83 alone, and the erase pages touch neither.
        EXPECT_EQ(image(84).visible(), p == kPageCopySource || !copy ? 1 : 0) << int{p};
    }
}

TEST_F(EraseAndCopy, AFailedWriteGoesOnAsTheGameDoesAndNamesTheFailure) {
    struct Case {
        std::int32_t status;
        const char* text;
    };
    // Slots count from 0 in memory but from 1 in the report, so slot byte 1 is named as slot 2.
    // Whatever the status, the page goes on to the slot choice.
    const Case cases[] = {{0, ""},
                          {-1, "[WARN] Save slot 2 could not be saved: the write failed.\n"},
                          {-2, "[WARN] Save slot 2 could not be saved: the data read back differs from the data written.\n"}};
    for (const Case& c : cases) {
        set_page(kPageEraseWait);
        set_cursor(1);
        recomp::store_u8(rdram, game::kSaveSlotByte, 1);
        recomp::store_s32(rdram, game::kSaveStatus, c.status);
        recomp::store_u32(rdram, game::kSaveBusy, 0);
        ::testing::internal::CaptureStderr();
        pages();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.text);
        EXPECT_EQ(page(), kPageSlotChoice);
    }
    set_page(kPageWipeWait);
    // A failed wipe also moves on to its done page, with the failure told only in the log.
    recomp::store_s32(rdram, game::kSaveStatus, -1);
    ::testing::internal::CaptureStderr();
    pages();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[WARN] The save data could not be erased: the write failed.\n");
    EXPECT_EQ(std::make_tuple(page(), window().text(), window().state()), std::make_tuple(kPageWipeDone, kTexts + 0x700, 2));
}

TEST_F(EraseAndCopy, TheWipeStartsOnTheNinthFrameAndPage52WaitsForA) {
    set_page(kPageWipeStart);
    state().set_current_mode(300);
    for (int i = 0; i < 8; i++) pages();
    EXPECT_TRUE(calls().empty());
    pages();
    EXPECT_EQ(calls(), Calls{"wipe thread"});
    EXPECT_EQ(page(), kPageWipeWait);
    recomp::store_u32(rdram, game::kSaveBusy, 0);
    recomp::store_s32(rdram, game::kSaveStatus, 0);
    pages();
    EXPECT_EQ(page(), kPageWipeDone);
    EXPECT_EQ(state().current_mode(), 300);
    recomp::store_u16(rdram, game::kMenuInputLock, kLockA);
    // With kLockA in the input lock, a held A does not close the page; the fresh press further
    // down does.
    hold(Button::A, 2);
    pages();
    EXPECT_EQ(page(), kPageWipeDone);
    press(Button::A);
    pages();
    EXPECT_EQ(page(), kPageSlotChoice);
    EXPECT_TRUE(calls().empty());
}

}  // namespace
