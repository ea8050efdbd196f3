// The save-slot menu's state machine (game mode 300's update callback): the opening fades and
// music, the build of the menu's images, the wait for the opening message, one page a frame, and
// the fade-out that hands over to the mode the game start requested. Game-loop thread only.
#include <cstdint>

#include "menus/menu_screen.hpp"
#include "shared/routines.hpp"

namespace {
namespace menu_state_machine {

using namespace game::menus;

constexpr std::uint32_t kMenuMusic = 9, kLeaveSound = 173;
constexpr std::uint32_t kFadeFrames = 30, kLeaveFrames = 20;

struct LockRow {
    Button button;
    std::uint16_t bit;
};
// The lock bits a release clears; Z's bit stays set until the menu is reset.
constexpr LockRow kReleasedLocks[] = {
    {Button::Start, kLockStart}, {Button::A, kLockA}, {Button::B, kLockB}, {Button::R, kLockR}, {Button::L, kLockL}};

void run_page(std::uint8_t* rdram, RegisterContext* ctx) {
    switch (page(rdram)) {
        case kPageSlotChoice: recomp::call<void>(rdram, ctx, func_80083CF4); break;
        case kPageSlide: recomp::call<void>(rdram, ctx, func_80083F30); break;
        case kPagePromptSetUp: recomp::call<void>(rdram, ctx, func_80084490); break;
        case kPageStartPrompt: recomp::call<void>(rdram, ctx, func_800846D4); break;
        case kPagePanelReturn: recomp::call<void>(rdram, ctx, func_80084A54); break;
        case kPageEraseWobble: recomp::call<void>(rdram, ctx, func_80084EEC); break;
        case kPageEraseChoice: recomp::call<void>(rdram, ctx, func_800856C4); break;
        case kPageEraseConfirm: recomp::call<void>(rdram, ctx, func_80085964); break;
        case kPageEraseWrite: recomp::call<void>(rdram, ctx, func_8008616C); break;
        case kPageEraseWait: recomp::call<void>(rdram, ctx, func_80086294); break;
        case kPageCopyWobble: recomp::call<void>(rdram, ctx, func_800862EC); break;
        case kPageCopySource: recomp::call<void>(rdram, ctx, func_80086AC4); break;
        case kPageCopyDestination: recomp::call<void>(rdram, ctx, func_80086EEC); break;
        case kPageCopyConfirm: recomp::call<void>(rdram, ctx, func_80087330); break;
        case kPageCopyWrite: recomp::call<void>(rdram, ctx, func_80087BC8); break;
        case kPageCopyWait: recomp::call<void>(rdram, ctx, func_80087D4C); break;
        case kPageOptionsFadeOut: recomp::call<void>(rdram, ctx, func_80087DA4); break;
        case kPageOptions: recomp::call<void>(rdram, ctx, func_80087EF4); break;
        case kPageWipeStart: recomp::call<void>(rdram, ctx, func_80087F8C); break;
        case kPageWipeWait: recomp::call<void>(rdram, ctx, func_80087FF0); break;
        case kPageWipeDone: recomp::call<void>(rdram, ctx, func_8008805C); break;
        default: break;  // a page without a handler: the menu stays on it
    }
}

}  // namespace menu_state_machine
}  // namespace

// Mode 300's per-frame update: one case of the menu's state machine per frame.
void func_80088090(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace menu_state_machine;
    recomp::Frame frame(ctx, 0x18);
    const game::GameState state(rdram, game::kGameState);
    const game::ScreenFade fade(rdram, game::kScreenFade);
    switch (state.mode_step()) {
        case kModeFadeToBlack:
            fade.set_colour(1);
            start_fade(rdram, game::ScreenFade::kTowardsCovered, 1);
            set_mode(rdram, kModeStartMusic);
            break;
        case kModeStartMusic:
            if (fade.state() == game::ScreenFade::kFinishedCovered) {
                game::play_music(rdram, ctx, kMenuMusic, 0u);
                set_mode(rdram, kModeReset);
            }
            break;
        case kModeReset:
            set_cursor(rdram, 0);
            set_page_entry(rdram, 0);
            set_byte(rdram, game::kCopySource, 0);
            set_page(rdram, kPageSlotChoice);
            window(rdram).set_default_speed(0);
            set_input_lock(rdram, 0);
            set_mode(rdram, kModeBuild);
            break;
        case kModeBuild:
            recomp::call<void>(rdram, ctx, func_80082730);
            set_mode(rdram, kModeFadeIn);
            break;
        case kModeFadeIn:
            start_fade(rdram, game::ScreenFade::kTowardsClear, kFadeFrames);
            set_mode(rdram, kModeWaitForMessage);
            break;
        case kModeWaitForMessage:
            if (window(rdram).state() == game::MessageWindow::kClosed) {
                set_mode(rdram, kModePages);
            }
            break;
        case kModePages:
            recomp::call<void>(rdram, ctx, func_80081E44);
            run_page(rdram, ctx);
            break;
        case kModeLeave:
            game::play_sound(rdram, ctx, kLeaveSound, 0u);
            start_fade(rdram, game::ScreenFade::kTowardsCovered, kFadeFrames);
            set_mode(rdram, kModeRelease);
            break;
        case kModeRelease:
            if (fade.state() == game::ScreenFade::kIdle || fade.state() == game::ScreenFade::kFinishedCovered) {
                release_menu_images(rdram, ctx);
                game::stop_music(rdram, ctx, 0u);
                state.set_leave_request(1);
                state.set_leave_retraces(kLeaveFrames);
                set_mode(rdram, kModeDone);
            }
            break;
        default: break;  // kModeDone and values without a case: nothing
    }
}

// Clears the lock bit of every menu button (but Z) whose counter reads 0, before the page runs.
void func_80081E44(std::uint8_t* rdram, RegisterContext*) {
    using namespace menu_state_machine;
    for (const LockRow& row : kReleasedLocks) {
        if (hold(rdram, row.button) == 0) {
            set_input_lock(rdram, input_lock(rdram) & ~std::uint32_t{row.bit});
        }
    }
}
