#pragma once

// What the save-slot menu's functions share: the menu bytes, the images of the menu's element
// pool, the current character's buttons behind the menu's input lock, and the texts
// of the pages. Everything runs on the game-loop thread and reads and writes only RDRAM.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recomp/report_once.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/menus_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/character_input.hpp"
#include "shared/routines.hpp"

namespace game::menus {

// The menu's states (the byte GameState +0x3C in mode 300).
enum MenuMode : std::uint8_t {
    kModeFadeToBlack = 0,
    kModeStartMusic = 1,
    kModeBuild = 4,
    kModeFadeIn = 6,
    kModeWaitForMessage = 7,
    kModePages = 8,
    kModeReset = 10,
    kModeDone = 12,
    kModeLeave = 70,
    kModeRelease = 100,
};

// The pages the menu runs in kModePages (MenuPage).
enum MenuPage : std::uint8_t {
    kPageSlotChoice = 0,
    kPageSlide = 1,
    kPagePromptSetUp = 2,
    kPageStartPrompt = 3,
    kPagePanelReturn = 4,
    kPageEraseWobble = 20,
    kPageEraseChoice = 21,
    kPageEraseConfirm = 22,
    kPageEraseWrite = 23,
    kPageEraseWait = 24,
    kPageCopyWobble = 30,
    kPageCopySource = 31,
    kPageCopyDestination = 32,
    kPageCopyConfirm = 33,
    kPageCopyWrite = 34,
    kPageCopyWait = 35,
    kPageOptionsFadeOut = 40,
    kPageOptions = 41,
    kPageWipeStart = 50,
    kPageWipeWait = 51,
    kPageWipeDone = 52,
};

// The options screen's forms (the options form byte).
enum OptionsForm : std::uint8_t {
    kFormPlayedSlot = 1,
    kFormNewSlot = 2,
    kFormBeforeFirstGame = 3,
};

// Hold counters of the controller's buttons, and the lock bits the menu keeps for them.
enum class Button : std::uint32_t { C_right = 0, R = 4, L = 5, Start = 12, Z = 13, B = 14, A = 15 };
inline constexpr std::uint16_t kLockStart = 0x01, kLockA = 0x02, kLockB = 0x04, kLockZ = 0x08, kLockR = 0x10,
                               kLockL = 0x20;

inline constexpr std::uint32_t kSoundMove = 38, kSoundChoose = 173, kSoundRefused = 174;
inline constexpr std::uint32_t kSlots = 4;

// The words of kMenuTexts, in their order.
enum MenuText : std::uint32_t {
    kTextSlotChoice = 0,
    kTextStartPrompt = 1,
    kTextEraseChoice = 2,
    kTextEraseConfirm = 3,
    kTextCopySource = 4,
    kTextCopyDestination = 5,
    kTextCopyConfirm = 6,
    kTextWiped = 7,
};

inline std::uint8_t byte(const std::uint8_t* rdram, std::uint32_t at) { return recomp::load_u8(rdram, at); }
inline void set_byte(std::uint8_t* rdram, std::uint32_t at, std::uint32_t v) {
    recomp::store_u8(rdram, at, recomp::low_byte(v));
}

inline std::uint8_t page(const std::uint8_t* rdram) { return byte(rdram, kMenuPage); }
inline void set_page(std::uint8_t* rdram, MenuPage p) { set_byte(rdram, kMenuPage, p); }
inline std::uint8_t page_entry(const std::uint8_t* rdram) { return byte(rdram, kPageEntry); }
inline void set_page_entry(std::uint8_t* rdram, std::uint32_t v) { set_byte(rdram, kPageEntry, v); }
inline std::uint8_t cursor(const std::uint8_t* rdram) { return byte(rdram, kSlotCursor); }
inline void set_cursor(std::uint8_t* rdram, std::uint32_t v) { set_byte(rdram, kSlotCursor, v); }
inline void set_mode(std::uint8_t* rdram, MenuMode m) { GameState(rdram, kGameState).set_mode_step(m); }

inline SaveSlot slot(std::uint8_t* rdram, std::uint32_t n) { return SaveSlot::element(rdram, kSaveSlots, n); }

// The hold counter of a button of the current character (1: pressed in this frame; 0 without an
// input record).
inline std::int32_t hold(std::uint8_t* rdram, Button b) {
    const auto input = current_character_input(rdram);
    return input ? input->hold(static_cast<std::uint32_t>(b)) : 0;
}

inline std::uint16_t input_lock(const std::uint8_t* rdram) { return kMenuInputLock.load(rdram); }
inline void set_input_lock(std::uint8_t* rdram, std::uint32_t v) {
    kMenuInputLock.store(rdram, recomp::low_half(v));
}
// A press the menu acts on: the lock bit clear and the counter 1; the bit is then set.
inline bool take_press(std::uint8_t* rdram, Button b, std::uint16_t lock_bit) {
    if ((input_lock(rdram) & lock_bit) != 0 || hold(rdram, b) != 1) {
        return false;
    }
    set_input_lock(rdram, input_lock(rdram) | lock_bit);
    return true;
}

inline MessageWindow window(std::uint8_t* rdram) { return MessageWindow(rdram, kMessageWindow); }
inline void show_text(std::uint8_t* rdram, MenuText text) {
    const MessageWindow w = window(rdram);
    w.set_text(kMenuTexts.load(rdram, text));
    w.set_state(MessageWindow::kPageRequested);
}

// Whether the bytes [address, address + bytes) that the game's data names lie in the console's
// memory. A place outside it (an address of 0 from missing data among them) is reported once, as
// "<what> at 0x... lies outside the console's memory; <consequence>", and the caller leaves out the
// step that would read or write there.
inline bool in_console_memory(std::uint32_t address, std::uint64_t bytes, const char* what, const char* consequence) {
    if (recomp::console_memory_range_valid(address, bytes)) {
        return true;
    }
    char text[256];
    std::snprintf(text, sizeof text, "%s at 0x%08X lies outside the console's memory; %s", what, address, consequence);
    recomp::report_once(what, text);
    return false;
}

// The one way to an image element record whose address comes from data (a record table of the
// menus, an element word of a pool): nothing, reported once, when the record does not lie in the
// console's memory.
inline constexpr std::uint32_t kElementBytes = ImageElement::kVisible + 1;
inline std::optional<ImageElement> element_record(std::uint8_t* rdram, std::uint32_t address) {
    if (!in_console_memory(address, kElementBytes, "An image element record", "that image is left out")) {
        return std::nullopt;
    }
    return ImageElement(rdram, address);
}

// What a list of handles holds for an element that is not in its pool: the take's answer for a
// full pool, or a record that element_record refused.
inline constexpr std::uint32_t kNoHandle = 0xFFFFFFFFu;

// Takes the element record at record (an address from data) into the pool at header: its handle,
// or kNoHandle without a take when element_record refuses it, so that no pool ever holds an
// element outside the console's memory.
inline std::uint32_t take_record(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t header,
                                 std::uint32_t record) {
    if (!element_record(rdram, record)) {
        return kNoHandle;
    }
    return static_cast<std::uint32_t>(game::take_pool_handle(rdram, ctx, header, record));
}

// The record of a handle of the pool at header: the element word chosen by the handle byte. A
// handle beyond the pool (kNoHandle, or its low half) names nothing; an element word outside the
// console's memory is refused by element_record.
inline std::optional<ImageElement> pooled(std::uint8_t* rdram, std::uint32_t header, std::uint32_t handle) {
    const GamePool pool(rdram, header);
    if (handle >= pool.capacity()) {
        return std::nullopt;
    }
    const std::uint8_t slot = recomp::load_u8(rdram, pool.handles() + handle);
    return element_record(rdram, recomp::load_u32(rdram, pool.elements() + 4 * std::uint32_t{slot}));
}
// Image k of the menu (MenuElementList), and elements A and B.
inline std::optional<ImageElement> image(std::uint8_t* rdram, std::uint32_t k) {
    return pooled(rdram, kImagePool, kMenuElements.load(rdram, k));
}
inline std::optional<ImageElement> element_a(std::uint8_t* rdram) {
    return pooled(rdram, kImagePool, kElementAHandle.load(rdram));
}
inline std::optional<ImageElement> element_b(std::uint8_t* rdram) {
    return pooled(rdram, kImagePool, kElementBHandle.load(rdram));
}

// Shows or hides elements A and B (A first).
inline void show_selection(std::uint8_t* rdram, std::uint8_t shown) {
    for (const std::optional<ImageElement>& e : {element_a(rdram), element_b(rdram)}) {
        if (e) {
            e->set_visible(shown);
        }
    }
}

// Places an image: left and top, then right and bottom from its width and height (16-bit sums).
inline void place(const ImageElement& e, std::int32_t x, std::int32_t y) {
    e.set_x(recomp::low_half(static_cast<std::uint32_t>(x)));
    e.set_y(recomp::low_half(static_cast<std::uint32_t>(y)));
    e.set_right(recomp::low_half(static_cast<std::uint32_t>(e.width() + x)));
    e.set_bottom(recomp::low_half(static_cast<std::uint32_t>(e.height() + y)));
}
inline void place(const std::optional<ImageElement>& e, std::int32_t x, std::int32_t y) {
    if (e) {
        place(*e, x, y);
    }
}
inline void show_images(std::uint8_t* rdram, std::initializer_list<std::uint32_t> list, std::uint8_t shown) {
    for (const std::uint32_t k : list) {
        if (const auto e = image(rdram, k)) {
            e->set_visible(shown);
        }
    }
}

// The stepper's arguments are MenuChoice's fields; a caller with a frame of at least 0x18 bytes.
inline void step_choice(std::uint8_t* rdram, RegisterContext* ctx) {
    const MenuChoice c(rdram, kMenuChoice);
    recomp::call<void>(rdram, ctx, func_80011564, c.period_address(), c.frames_left_address(),
                       c.speed_change_address(), c.speed_address(), c.direction_address(), c.position_address());
}
inline void start_choice(std::uint8_t* rdram, std::int16_t frames, std::int16_t position, float change) {
    const MenuChoice c(rdram, kMenuChoice);
    c.set_direction(1);
    c.set_frames_left(frames);
    c.set_position(position);
    c.set_speed(0.0f);
    c.set_speed_change(change);
    c.set_period(frames);
}
// Bobbing: one step, then A at (128, position) and B at (130, position + 2).
inline void bob(std::uint8_t* rdram, RegisterContext* ctx) {
    step_choice(rdram, ctx);
    const std::int16_t y = MenuChoice(rdram, kMenuChoice).position();
    place(element_a(rdram), 128, y);
    place(element_b(rdram), 130, y + 2);
}

// Releases every image of the menu: the list's handles in order, then elements A and B.
inline void release_menu_images(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint16_t count = kMenuElementCount.load(rdram);
    for (std::uint32_t i = 0; i < count; i++) {
        game::release_pool_handle(rdram, ctx, kImagePool.address, kMenuElements.load(rdram, i));
    }
    game::release_pool_handle(rdram, ctx, kImagePool.address, kElementAHandle.load(rdram));
    game::release_pool_handle(rdram, ctx, kImagePool.address, kElementBHandle.load(rdram));
}

inline void start_fade(std::uint8_t* rdram, std::uint8_t direction, std::uint32_t frames) {
    const ScreenFade fade(rdram, kScreenFade);
    fade.set_direction(direction);
    fade.set_duration(frames);
    fade.set_state(ScreenFade::kStartRequested);
}

}  // namespace game::menus
