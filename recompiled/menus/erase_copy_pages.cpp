// The erase and copy roads of the menu: the wobble of the road's image group (pages 20 and 30),
// the slot choices (21, 31, 32) and the confirmations (22, 33) before the write pages.
// Game-loop thread only.
#include <cstdint>
#include <initializer_list>

#include "menus/menu_screen.hpp"
#include "shared/routines.hpp"

namespace {
namespace erase_copy_pages {

using namespace game::menus;

constexpr std::uint32_t kEraseShade = 80, kCopyShade = 82, kSourceMark = 83, kDestinationMark = 84;
constexpr std::int16_t kWobbleFrames = 24;
constexpr std::initializer_list<std::uint32_t> kHiddenByErase = {2, 3, 14, 15, 26, 27, 81, 82};
constexpr std::initializer_list<std::uint32_t> kHiddenByCopy = {1, 2, 13, 14, 25, 26, 80, 81};

// One member of the group wobble: the shade, the start, the four images placed from the
// position and the images of the two other groups.
struct Wobble {
    std::uint32_t shade;
    std::int16_t start;
    std::uint32_t images[4];
    std::int32_t dx[4], dy[4];
    std::initializer_list<std::uint32_t> hidden;
    MenuPage next;
};
const Wobble kEraseWobble{kEraseShade, 28, {13, 80, 25, 1}, {0, 0, 3, 35}, {196, 196, 199, 197},
                          kHiddenByErase, kPageEraseChoice};
const Wobble kCopyWobble{kCopyShade, 212, {15, 82, 27, 3}, {0, 0, 3, 4}, {196, 196, 199, 197},
                         kHiddenByCopy, kPageCopySource};

void place_group(std::uint8_t* rdram, const Wobble& w, std::int32_t p) {
    for (std::uint32_t i = 0; i < 4; i++) {
        place(image(rdram, w.images[i]), p + w.dx[i], w.dy[i]);
    }
}

void wobble(std::uint8_t* rdram, RegisterContext* ctx, const Wobble& w) {
    const game::MenuChoice c(rdram, game::kMenuChoice);
    if (page_entry(rdram) == 0) {
        if (const auto shade = image(rdram, w.shade)) {
            shade->set_alpha(0);
        }
        start_choice(rdram, 4, w.start, 0.5f);
        c.set_page_timer(kWobbleFrames);
        set_page_entry(rdram, 1);
        return;
    }
    c.set_page_timer(static_cast<std::int16_t>(c.page_timer() - 1));
    if (c.page_timer() >= 0) {
        step_choice(rdram, ctx);
        place_group(rdram, w, c.position());
        show_images(rdram, w.hidden, 0);
        return;
    }
    place_group(rdram, w, w.start);
    set_page(rdram, w.next);
    set_page_entry(rdram, 0);
}

// B on a choice or a confirmation page: the road's images back as they were, page 0, cursor 0.
// The copy road's marks are hidden from the pages that may show them (page 31: the source only).
void give_up(std::uint8_t* rdram, RegisterContext* ctx, bool copy_road, MenuPage next, bool destination_shown = true) {
    if (const auto shade = image(rdram, copy_road ? kCopyShade : kEraseShade)) {
        shade->set_alpha(64);
    }
    if (copy_road) {
        if (destination_shown) {
            show_images(rdram, {kDestinationMark}, 0);
        }
        show_images(rdram, {kSourceMark}, 0);
    }
    show_images(rdram, copy_road ? kHiddenByCopy : kHiddenByErase, 1);
    set_page(rdram, next);
    set_page_entry(rdram, 0);
    game::play_sound(rdram, ctx, kSoundChoose, 0u);
}

// Where the copy marks stand on slot s's panel.
std::int32_t mark_x(std::uint32_t s, std::int32_t left) { return left + 136 * static_cast<std::int32_t>(s & 1); }
std::int32_t mark_y(std::uint32_t s, std::int32_t top) { return top + 68 * (s >= 2 ? 1 : 0); }

// A slot choice page: its text on the first frame, the cursor step, then A or B (a frame in which
// the cursor moved reads no button); the caller does the page's own part of each.
enum class Choice { none, a, b };
Choice slot_choice(std::uint8_t* rdram, RegisterContext* ctx, MenuText text) {
    if (page_entry(rdram) == 0) {
        show_text(rdram, text);
        set_page_entry(rdram, 1);
    }
    const std::uint8_t from = cursor(rdram);
    recomp::call<void>(rdram, ctx, func_80081EEC);
    if (cursor(rdram) != from) {
        return Choice::none;
    }
    if (take_press(rdram, Button::A, kLockA)) {
        return Choice::a;
    }
    if (take_press(rdram, Button::B, kLockB)) {
        return Choice::b;
    }
    return Choice::none;
}

void chosen(std::uint8_t* rdram, RegisterContext* ctx, MenuPage next) {
    set_page(rdram, next);
    set_page_entry(rdram, 0);
    game::play_sound(rdram, ctx, kSoundChoose, 0u);
}

// A confirmation page: A goes on to the write page, B back to page 0 with the cursor at 0.
void confirm(std::uint8_t* rdram, RegisterContext* ctx, MenuText text, bool copy_road, MenuPage after_a) {
    if (page_entry(rdram) == 0) {
        place(element_a(rdram), 128, 192);
        place(element_b(rdram), 130, 194);
        show_selection(rdram, 1);
        show_text(rdram, text);
        start_choice(rdram, 8, 192, 0.25f);
        set_page_entry(rdram, 1);
    }
    const bool a = take_press(rdram, Button::A, kLockA);
    if (a || take_press(rdram, Button::B, kLockB)) {
        show_selection(rdram, 0);
        give_up(rdram, ctx, copy_road, a ? after_a : kPageSlotChoice);
        if (!a) {
            set_cursor(rdram, 0);
        }
        return;
    }
    bob(rdram, ctx);
}

}  // namespace erase_copy_pages
}  // namespace

// Page 20: the erase group wobbles for 24 frames while the other two groups vanish.
void func_80084EEC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace erase_copy_pages;
    recomp::Frame frame(ctx, 0x20);
    wobble(rdram, ctx, kEraseWobble);
}

// Page 21: choose the slot to erase.
void func_800856C4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace erase_copy_pages;
    recomp::Frame frame(ctx, 0x18);
    switch (slot_choice(rdram, ctx, kTextEraseChoice)) {
        case Choice::a: chosen(rdram, ctx, kPageEraseConfirm); break;
        case Choice::b:
            give_up(rdram, ctx, false, kPageSlotChoice);
            set_cursor(rdram, 0);
            break;
        case Choice::none: break;
    }
}

// Page 22: confirm the erase.
void func_80085964(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace erase_copy_pages;
    recomp::Frame frame(ctx, 0x20);
    confirm(rdram, ctx, kTextEraseConfirm, false, kPageEraseWrite);
}

// Page 30: the copy group wobbles for 24 frames while the other two groups vanish.
void func_800862EC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace erase_copy_pages;
    recomp::Frame frame(ctx, 0x20);
    wobble(rdram, ctx, kCopyWobble);
}

// Page 31: choose the slot to copy from; its panel gets the source mark.
void func_80086AC4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace erase_copy_pages;
    recomp::Frame frame(ctx, 0x18);
    if (page_entry(rdram) == 0) {
        if (const auto shade = image(rdram, kCopyShade)) {
            shade->set_alpha(0);
        }
    }
    switch (slot_choice(rdram, ctx, kTextCopySource)) {
        case Choice::a: {
            const std::uint8_t s = cursor(rdram);
            set_byte(rdram, game::kCopySource, s);
            place(image(rdram, kSourceMark), mark_x(s, 28), mark_y(s, 91));
            show_images(rdram, {kSourceMark}, 1);
            chosen(rdram, ctx, kPageCopyDestination);
            break;
        }
        case Choice::b:
            give_up(rdram, ctx, true, kPageSlotChoice, false);
            set_cursor(rdram, 0);
            break;
        case Choice::none: break;
    }
}

// Page 32: choose the slot to copy to; the source itself is refused.
void func_80086EEC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace erase_copy_pages;
    recomp::Frame frame(ctx, 0x18);
    switch (slot_choice(rdram, ctx, kTextCopyDestination)) {
        case Choice::a: {
            const std::uint8_t d = cursor(rdram);
            if (d == byte(rdram, game::kCopySource)) {
                game::play_sound(rdram, ctx, kSoundRefused, 0u);
                break;
            }
            place(image(rdram, kDestinationMark), mark_x(d, 34), mark_y(d, 93));
            show_images(rdram, {kDestinationMark}, 1);
            chosen(rdram, ctx, kPageCopyConfirm);
            break;
        }
        case Choice::b:
            give_up(rdram, ctx, true, kPageSlotChoice);
            set_cursor(rdram, 0);
            break;
        case Choice::none: break;
    }
}

// Page 33: confirm the copy.
void func_80087330(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace erase_copy_pages;
    recomp::Frame frame(ctx, 0x20);
    confirm(rdram, ctx, kTextCopyConfirm, true, kPageCopyWrite);
}
