// The animated screen window that clips the 3-D picture, used for opening and closing
// transitions. Game-loop thread only: the mode inits and game code set a layout and start it,
// the frame's scissor emitter steps it once per build.
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_division.hpp"

using game::GameState;
using game::ScreenWindow;

namespace {

struct Rectangle {
    std::uint16_t x0, y0, x1, y1;
};
constexpr Rectangle kNone{0, 0, 0, 0}, kFullPicture{16, 12, 303, 227}, kLetterbox{16, 32, 303, 175},
    kCentre{160, 120, 159, 119}, kMiddleLine{16, 120, 303, 119}, kMiddleColumn{160, 12, 159, 227};

struct Layout {
    Rectangle current, a, b;
};

void store(const ScreenWindow& window, void (ScreenWindow::*set)(std::uint32_t, std::uint16_t) const,
           const Rectangle& r) {
    (window.*set)(0, r.x0);
    (window.*set)(1, r.y0);
    (window.*set)(2, r.x1);
    (window.*set)(3, r.y1);
}

// The current rectangle n frames before the end of a window of the record's duration.
void place_window(const ScreenWindow& window, std::int32_t n) {
    const std::int32_t d = window.duration();
    for (std::uint32_t i = 0; i < ScreenWindow::kCurrentCount; i++) {
        const std::int32_t a = window.rect_a(i);
        const std::int32_t b = window.rect_b(i);
        if (window.kind() == ScreenWindow::kTowardsB) {
            window.set_current(i, recomp::low_half(static_cast<std::uint32_t>(b - game::divide_s32((b - a) * n, d, game::address_of::func_8000B350))));
        } else if (window.kind() == ScreenWindow::kTowardsA) {
            window.set_current(i, recomp::low_half(static_cast<std::uint32_t>(a + game::divide_s32((b - a) * n, d, game::address_of::func_8000B350))));
        }
    }
}

}  // namespace

// Screen layout: a0 layout 1..8 (any other value as 2); sets the window's current, A and B
// rectangles and nothing else.
void func_8000B120(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [layout] = recomp::args<std::uint32_t>(rdram, ctx);
    const recomp::Frame frame(ctx, 0);
    recomp::store_u32(rdram, frame.home(0), layout);
    Layout l{kFullPicture, kFullPicture, kLetterbox};
    switch (recomp::low_half(layout)) {
    case 1:
        l = {kNone, kNone, kNone};
        break;
    case 3:
        l = {kFullPicture, kFullPicture, kCentre};
        break;
    case 4:
        l = {kLetterbox, kLetterbox, kCentre};
        break;
    case 7:
        l = {kLetterbox, kFullPicture, kMiddleLine};
        break;
    case 8:
        l = {kLetterbox, kFullPicture, kMiddleColumn};
        break;
    default:  // 2, 5, 6 and every other value
        break;
    }
    const ScreenWindow window(rdram, game::kScreenWindow);
    store(window, &ScreenWindow::set_current, l.current);
    store(window, &ScreenWindow::set_rect_a, l.a);
    store(window, &ScreenWindow::set_rect_b, l.b);
}

// Window step: a0 window; one frame of its animation (first frame, the frames between, the end),
// keeping the game state's first clear and update bits forced while it runs.
void func_8000B350(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [window_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    const ScreenWindow window(rdram, window_addr);
    if (window.kind() == ScreenWindow::kIdle) {
        return;
    }
    const GameState state(rdram, game::kGameState);
    const bool touch_state = (window.flags() & ScreenWindow::kLeaveGameState) == 0;
    if (game::kScreenWindowRunning.load(rdram) == 0) {
        window.set_frames_left(static_cast<std::int16_t>(window.duration() + 1));
        if (touch_state) {
            game::kWindowSavedClearBits.store(rdram, state.frame_clear_bits());
            state.set_frame_clear_bits(state.frame_clear_bits() | GameState::kClearWhole);
            game::kWindowSavedCallbackBits.store(rdram, state.callback_bits());
            state.set_callback_bits(state.callback_bits() & ~GameState::kUpdateOn);
        }
        place_window(window, window.frames_left() - 1);
        game::kScreenWindowRunning.store(rdram, 1);
        return;
    }
    window.set_frames_left(static_cast<std::int16_t>(window.frames_left() - 1));
    if (window.frames_left() <= 0) {
        window.set_kind(ScreenWindow::kIdle);
        if (touch_state) {
            state.set_frame_clear_bits(game::kWindowSavedClearBits.load(rdram));
            state.set_callback_bits(game::kWindowSavedCallbackBits.load(rdram));
        }
        game::kScreenWindowRunning.store(rdram, 0);
        return;
    }
    place_window(window, window.frames_left() - 1);
}
