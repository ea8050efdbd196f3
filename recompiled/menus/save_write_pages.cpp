// The menu's save slot writes: the erase (page 23) and copy (page 34) of a slot and the wipe of the
// whole EEPROM (page 50), each through the game core's save threads, and the pages that wait for
// the thread (24, 35, 51) and for A after the wipe (52). Game-loop thread only; the save thread
// (thread 44) runs while these pages wait, and only its busy word is read meanwhile.
#include <cstdint>
#include <cstdio>

#include "core/fresh_save_slot.hpp"
#include "menus/menu_screen.hpp"

namespace {
namespace save_write_pages {

using namespace game::menus;

constexpr std::uint8_t kThreadStartFrame = 9;
constexpr std::int32_t kWriteFailed = -1, kReadBackDiffers = -2;

// Copies the fields of a slot that a copy carries (+0x00 to +0x49 but +0x11 and +0x25).
void copy_slot(const game::SaveSlot& from, const game::SaveSlot& to) {
    for (std::uint32_t i = 0; i < game::SaveSlot::kLeadingBytesCount; i++) {
        to.set_leading_bytes(i, from.leading_bytes(i));
    }
    to.set_started_progress(from.started_progress());
    to.set_health(from.health());
    to.set_lives(from.lives());
    to.set_items(from.items());
    to.set_progress_high(from.progress_high());
    to.set_progress_low(from.progress_low());
    to.set_saved_word(from.saved_word());
    to.set_options(from.options());
    for (std::uint32_t i = 0; i < game::SaveSlot::kSavedValuesCount; i++) {
        to.set_saved_values(i, from.saved_values(i));
    }
}

enum class Write { erase, copy, wipe };

// The first frame enters saving (controller reads stop); the ninth starts the thread.
void write_start(std::uint8_t* rdram, RegisterContext* ctx, Write what) {
    if (page_entry(rdram) == 0) {
        set_page_entry(rdram, 1);
        if (what == Write::erase) {
            game::fill_fresh_slot(slot(rdram, cursor(rdram)));
            set_byte(rdram, game::kSaveSlotByte, cursor(rdram));
        } else if (what == Write::copy) {
            copy_slot(slot(rdram, byte(rdram, game::kCopySource)), slot(rdram, cursor(rdram)));
            set_byte(rdram, game::kSaveSlotByte, cursor(rdram));
        }
        recomp::call<void>(rdram, ctx, func_80002BB8);
        return;
    }
    set_page_entry(rdram, page_entry(rdram) + 1u);
    if (page_entry(rdram) != kThreadStartFrame) {
        return;
    }
    switch (what) {
        case Write::erase:
            recomp::call<void>(rdram, ctx, func_80002BF4);
            set_page(rdram, kPageEraseWait);
            break;
        case Write::copy:
            recomp::call<void>(rdram, ctx, func_80002BF4);
            set_page(rdram, kPageCopyWait);
            break;
        case Write::wipe:
            recomp::call<void>(rdram, ctx, func_80002CAC);
            set_page(rdram, kPageWipeWait);
            break;
    }
}

// The game shows no failure of the save thread; the console names it so that the user learns it.
void report_failure(const std::uint8_t* rdram, Write what) {
    const std::int32_t status = recomp::load_s32(rdram, game::kSaveStatus);
    if (status != kWriteFailed && status != kReadBackDiffers) {
        return;
    }
    const char* failure = status == kWriteFailed ? "the write failed" : "the data read back differs from the data written";
    if (what == Write::wipe) {
        std::fprintf(stderr, "[WARN] The save data could not be erased: %s.\n", failure);
    } else {
        std::fprintf(stderr, "[WARN] Save slot %u could not be saved: %s.\n",
                     unsigned{game::kSaveSlotByte.load(rdram)} + 1, failure);
    }
}

// The waiting pages: nothing while the thread runs; then saving ends and the menu goes on.
bool write_ended(std::uint8_t* rdram, RegisterContext* ctx, Write what) {
    if (game::kSaveBusy.load(rdram) != 0) {
        return false;
    }
    recomp::call<void>(rdram, ctx, func_80002C50);
    report_failure(rdram, what);
    return true;
}

void back_to_slot_choice(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::call<void>(rdram, ctx, func_800826FC, std::uint32_t{cursor(rdram)});
    set_page(rdram, kPageSlotChoice);
    set_page_entry(rdram, 0);
    set_cursor(rdram, 0);
}

}  // namespace save_write_pages
}  // namespace

// Page 23: the chosen slot becomes a fresh one and is written.
void func_8008616C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace save_write_pages;
    recomp::Frame frame(ctx, 0x18);
    write_start(rdram, ctx, Write::erase);
}

// Page 24: waits for the erase's write, then the panel shows the fresh slot; page 0.
void func_80086294(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace save_write_pages;
    recomp::Frame frame(ctx, 0x18);
    if (write_ended(rdram, ctx, Write::erase)) {
        back_to_slot_choice(rdram, ctx);
    }
}

// Page 34: the source slot is copied over the destination, which is written.
void func_80087BC8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace save_write_pages;
    recomp::Frame frame(ctx, 0x18);
    write_start(rdram, ctx, Write::copy);
}

// Page 35: waits for the copy's write, then the panel shows the copied slot; page 0.
void func_80087D4C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace save_write_pages;
    recomp::Frame frame(ctx, 0x18);
    if (write_ended(rdram, ctx, Write::copy)) {
        back_to_slot_choice(rdram, ctx);
    }
}

// Page 50: starts the wipe of the whole EEPROM.
void func_80087F8C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace save_write_pages;
    recomp::Frame frame(ctx, 0x18);
    write_start(rdram, ctx, Write::wipe);
}

// Page 51: waits for the wipe, then shows its text.
void func_80087FF0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace save_write_pages;
    recomp::Frame frame(ctx, 0x18);
    if (write_ended(rdram, ctx, Write::wipe)) {
        set_cursor(rdram, 0);
        set_page_entry(rdram, 0);
        set_page(rdram, kPageWipeDone);
        show_text(rdram, kTextWiped);
    }
}

// Page 52: A goes back to page 0 (no lock, no sound).
void func_8008805C(std::uint8_t* rdram, RegisterContext*) {
    using namespace save_write_pages;
    if (hold(rdram, Button::A) == 1) {
        set_page(rdram, kPageSlotChoice);
    }
}
