// The menu's options pages: page 40 fades the menu out and hands the screen to the game's options
// screen with the options of the slot under the cursor; page 41 runs that screen, stores the
// options back into the slot and starts the slot's first game or builds the menu anew.
// Game-loop thread only; the slot's options change in RAM only.
#include <cstdint>

#include "menus/menu_screen.hpp"

namespace {
namespace options_pages {

constexpr std::uint32_t kFadeFrames = 30;
constexpr std::int32_t kNewGameConfirmed = 2;

}  // namespace options_pages
}  // namespace

// Page 40: the fade-out, then the menu's images are freed and the slot's options loaded.
void func_80087DA4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::menus;
    using namespace options_pages;
    recomp::Frame frame(ctx, 0x18);
    const game::ScreenFade fade(rdram, game::kScreenFade);
    if (page_entry(rdram) == 0) {
        fade.set_colour(1);
        start_fade(rdram, game::ScreenFade::kTowardsCovered, kFadeFrames);
        window(rdram).set_state(game::MessageWindow::kClosed);
        set_page_entry(rdram, 1);
        return;
    }
    if (fade.state() != game::ScreenFade::kFinishedCovered) {
        return;
    }
    release_menu_images(rdram, ctx);
    set_page(rdram, kPageOptions);
    set_byte(rdram, game::kOptionsState, 0);
    game::PlayState(rdram, game::kPlayState).set_options(slot(rdram, cursor(rdram)).options());
    set_page_entry(rdram, 0);
}

// Page 41: the options screen each frame; once it ends, the options go back into the slot.
void func_80087EF4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::menus;
    using namespace options_pages;
    recomp::Frame frame(ctx, 0x18);
    const std::uint8_t form = byte(rdram, game::kOptionsForm);
    const std::int32_t result = recomp::call<std::int32_t>(rdram, ctx, func_80010208, std::uint32_t{form});
    if (result == 0) {
        return;
    }
    slot(rdram, cursor(rdram)).set_options(game::PlayState(rdram, game::kPlayState).options());
    if (form == kFormBeforeFirstGame && result == kNewGameConfirmed) {
        recomp::call<void>(rdram, ctx, func_80081C40);
        set_mode(rdram, kModeLeave);
        return;
    }
    set_mode(rdram, kModeReset);
}
