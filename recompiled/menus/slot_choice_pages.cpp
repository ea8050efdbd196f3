// The slot-start road of the menu: page 0 (the slot cursor and the buttons that leave it), page 1
// (the panels slide together), page 2 (the prompt is set up), page 3 (the start prompt) and
// page 4 (the panels glide back into the grid). Game-loop thread only.
#include <cstdint>
#include <initializer_list>

#include "menus/menu_screen.hpp"
#include "shared/routines.hpp"

namespace {
namespace slot_choice_pages {

using namespace game::menus;

constexpr std::int16_t kStickPush = 61;
constexpr std::uint8_t kNoMove = 255;
enum CursorEntry : std::uint32_t { kUp = 0, kDown = 1, kRight = 2, kLeft = 3 };
constexpr std::int32_t kSlideFrames = 10;
constexpr float kMeetX = 96.0f, kMeetY = 88.0f;
constexpr std::uint8_t kChosenPanelOrder = 100;
constexpr std::initializer_list<std::uint32_t> kGroupImages = {1, 2, 3, 13, 14, 15, 25, 26, 27, 80, 81, 82};

std::int32_t grid_x(std::uint32_t s) { return 28 + 136 * static_cast<std::int32_t>(s & 1); }
std::int32_t grid_y(std::uint32_t s) { return 44 + 68 * (s >= 2 ? 1 : 0); }

// A glide step: (to - from) in single precision, divided by 10.0 in double precision.
float glide_step(float to, float from) { return game::divided_by(to - from, 10.0); }

void move_panel(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t s, std::int32_t x, std::int32_t y) {
    recomp::call<void>(rdram, ctx, func_80082B88, s, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
}

// One gliding frame of every panel: add the steps, place the panels at the truncated positions.
void glide(std::uint8_t* rdram, RegisterContext* ctx) {
    const game::PanelMotion m(rdram, game::kPanelMotion);
    for (std::uint32_t s = 0; s < kSlots; s++) {
        m.set_x(s, m.x(s) + m.step_x(s));
        m.set_y(s, m.y(s) + m.step_y(s));
        move_panel(rdram, ctx, s, static_cast<std::int16_t>(recomp::trunc_to_s32(m.x(s))),
                   static_cast<std::int16_t>(recomp::trunc_to_s32(m.y(s))));
    }
}

struct PageButton {
    Button button;
    std::uint16_t lock;
    MenuPage next;
};
constexpr PageButton kSlotChoiceButtons[] = {{Button::A, kLockA, kPageSlide},
                                             {Button::L, kLockL, kPageEraseWobble},
                                             {Button::R, kLockR, kPageCopyWobble},
                                             {Button::Z, kLockZ, kPageOptionsFadeOut}};

}  // namespace slot_choice_pages
}  // namespace

// The cursor step: a stick push across the threshold moves the slot cursor along the cursor table
// (vertical pushes first), with a sound, and the panels that are not selected are shaded.
void func_80081EEC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace slot_choice_pages;
    recomp::Frame frame(ctx, 0x18);
    const std::uint8_t from = cursor(rdram);
    std::int32_t entry = -1;
    if (const auto in = game::current_character_input(rdram)) {
        if (in->stick_y() >= kStickPush && in->prev_stick_y() < kStickPush) {
            entry = kUp;
        } else if (in->stick_y() <= -kStickPush && in->prev_stick_y() > -kStickPush) {
            entry = kDown;
        } else if (in->stick_x() >= kStickPush && in->prev_stick_x() < kStickPush) {
            entry = kRight;
        } else if (in->stick_x() <= -kStickPush && in->prev_stick_x() > -kStickPush) {
            entry = kLeft;
        }
    }
    if (entry >= 0) {
        const std::uint8_t to = byte(rdram, game::kSlotCursorTable + 4u * from + static_cast<std::uint32_t>(entry));
        if (to != kNoMove) {
            set_cursor(rdram, to);
        }
    }
    if (cursor(rdram) != from) {
        game::play_sound(rdram, ctx, kSoundMove, 0u);
    }
    for (std::uint32_t s = 0; s < kSlots; s++) {
        const std::uint8_t alpha = s == cursor(rdram) ? 0 : 64;
        for (const std::uint32_t k : {72 + 2 * s, 73 + 2 * s}) {
            if (const auto e = image(rdram, k)) {
                e->set_alpha(alpha);
            }
        }
    }
}

// Page 0: the slot choice; A starts the slot, L erases, R copies, Z opens the slot's options.
void func_80083CF4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace slot_choice_pages;
    recomp::Frame frame(ctx, 0x18);
    if (page_entry(rdram) == 0) {
        show_text(rdram, kTextSlotChoice);
        set_page_entry(rdram, 1);
    }
    const std::uint8_t from = cursor(rdram);
    recomp::call<void>(rdram, ctx, func_80081EEC);
    if (cursor(rdram) != from) {
        return;
    }
    for (const PageButton& b : kSlotChoiceButtons) {
        if (!take_press(rdram, b.button, b.lock)) {
            continue;
        }
        if (b.next == kPageOptionsFadeOut) {
            set_byte(rdram, game::kOptionsForm,
                     slot(rdram, cursor(rdram)).started_progress() == 0 ? kFormNewSlot : kFormPlayedSlot);
        }
        set_page(rdram, b.next);
        set_page_entry(rdram, page_entry(rdram) - 1u);
        game::play_sound(rdram, ctx, kSoundChoose, 0u);
        return;
    }
}

// Page 1: the four panels slide from the grid to the centre; only the chosen one stays shown.
void func_80083F30(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace slot_choice_pages;
    recomp::Frame frame(ctx, 0x18);
    const game::PanelMotion m(rdram, game::kPanelMotion);
    if (page_entry(rdram) == 0) {
        window(rdram).set_state(game::MessageWindow::kClosed);
        show_images(rdram, kGroupImages, 0);
        for (std::uint32_t s = 0; s < kSlots; s++) {
            m.set_start_x(s, static_cast<std::int16_t>(grid_x(s)));
            m.set_start_y(s, static_cast<std::int16_t>(grid_y(s)));
            m.set_x(s, recomp::s32_to_f32(m.start_x(s)));
            m.set_y(s, recomp::s32_to_f32(m.start_y(s)));
            m.set_step_x(s, glide_step(kMeetX, m.x(s)));
            m.set_step_y(s, glide_step(kMeetY, m.y(s)));
        }
        recomp::call<void>(rdram, ctx, func_80083758, std::uint32_t{cursor(rdram)}, std::uint32_t{kChosenPanelOrder});
        m.set_frames(kSlideFrames);
        set_page_entry(rdram, page_entry(rdram) + 1u);
        return;
    }
    m.set_frames(static_cast<std::int16_t>(m.frames() - 1));
    if (m.frames() >= 0) {
        glide(rdram, ctx);
        return;
    }
    for (std::uint32_t s = 0; s < kSlots; s++) {
        move_panel(rdram, ctx, s, static_cast<std::int32_t>(kMeetX), static_cast<std::int32_t>(kMeetY));
    }
    for (std::uint32_t s = 0; s < kSlots; s++) {
        if (s != cursor(rdram)) {
            recomp::call<void>(rdram, ctx, func_80083A18, s, 0u);
        }
    }
    set_page(rdram, kPagePromptSetUp);
    set_page_entry(rdram, page_entry(rdram) - 1u);
}

// Page 2: elements A and B shown, the window moved for the prompt, the bobbing set up.
void func_80084490(std::uint8_t* rdram, RegisterContext*) {
    using namespace slot_choice_pages;
    if (const auto a = element_a(rdram)) {
        a->set_visible(1);
        place(*a, 128, 172);
    }
    if (const auto b = element_b(rdram)) {
        b->set_visible(1);
        place(*b, 130, 174);
    }
    const game::MessageWindow w = window(rdram);
    const game::PanelMotion m(rdram, game::kPanelMotion);
    m.set_saved_window_x(w.x());
    m.set_saved_window_y(w.y());
    w.set_x(48);
    w.set_y(156);
    show_text(rdram, kTextStartPrompt);
    start_choice(rdram, 16, 172, 0.25f);
    set_page(rdram, kPageStartPrompt);
}

// Page 3: the start prompt; A starts the slot (a never-played slot through its options first),
// B gives the choice up.
void func_800846D4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace slot_choice_pages;
    recomp::Frame frame(ctx, 0x20);
    const game::MessageWindow w = window(rdram);
    if (take_press(rdram, Button::A, kLockA)) {
        w.set_state(game::MessageWindow::kClosed);
        set_page_entry(rdram, 0);
        game::play_sound(rdram, ctx, kSoundChoose, 0u);
        if (slot(rdram, cursor(rdram)).started_progress() == 0) {
            set_byte(rdram, game::kOptionsForm, kFormBeforeFirstGame);
            set_page(rdram, kPageOptionsFadeOut);
        } else {
            recomp::call<void>(rdram, ctx, func_80081C40);
            set_mode(rdram, kModeLeave);
        }
        return;
    }
    if (take_press(rdram, Button::B, kLockB)) {
        show_selection(rdram, 0);
        w.set_state(game::MessageWindow::kClosed);
        const game::PanelMotion m(rdram, game::kPanelMotion);
        w.set_x(m.saved_window_x());
        w.set_y(m.saved_window_y());
        set_page(rdram, kPagePanelReturn);
        game::play_sound(rdram, ctx, kSoundChoose, 0u);
        return;
    }
    bob(rdram, ctx);
}

// Page 4: the panels glide from the centre back to the grid, then the menu is on page 0 again.
void func_80084A54(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace slot_choice_pages;
    recomp::Frame frame(ctx, 0x18);
    const game::PanelMotion m(rdram, game::kPanelMotion);
    if (page_entry(rdram) == 0) {
        for (std::uint32_t s = 0; s < kSlots; s++) {
            m.set_start_x(s, static_cast<std::int16_t>(kMeetX));
            m.set_start_y(s, static_cast<std::int16_t>(kMeetY));
            m.set_x(s, recomp::s32_to_f32(m.start_x(s)));
            m.set_y(s, recomp::s32_to_f32(m.start_y(s)));
            m.set_step_x(s, glide_step(recomp::s32_to_f32(grid_x(s)), m.x(s)));
            m.set_step_y(s, glide_step(recomp::s32_to_f32(grid_y(s)), m.y(s)));
            recomp::call<void>(rdram, ctx, func_80083A18, s, 1u);
        }
        m.set_frames(kSlideFrames);
        set_page_entry(rdram, page_entry(rdram) + 1u);
        return;
    }
    m.set_frames(static_cast<std::int16_t>(m.frames() - 1));
    if (m.frames() >= 0) {
        glide(rdram, ctx);
        return;
    }
    for (std::uint32_t s = 0; s < kSlots; s++) {
        move_panel(rdram, ctx, s, grid_x(s), grid_y(s));
    }
    recomp::call<void>(rdram, ctx, func_80083758, std::uint32_t{cursor(rdram)}, 0u);
    show_images(rdram, kGroupImages, 1);
    set_page(rdram, kPageSlotChoice);
    set_page_entry(rdram, page_entry(rdram) - 1u);
}
