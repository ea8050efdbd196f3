// The game's options screen, one call per frame: a cursor over up to five items, four on/off
// options set with left and right (their effects apply at once while the cursor rests on them)
// and an exit item. Entered from the pause screen and from a menu page; game-loop thread only.
#include "menus/stick_repeat.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/character_input.hpp"
#include "shared/routines.hpp"

namespace {
namespace options_screen {

using game::ScreenFade;

// The caller writes 0 before the first call to select kOpen. The states then run in order up to
// kClosing, which no branch below leaves, so opening the screen again takes another 0 from the
// caller.
enum OptionsState : std::uint8_t { kOpen = 0, kOpening = 1, kActive = 2, kClosing = 3 };

constexpr std::uint32_t kCloseAction = 14;
constexpr std::uint32_t kConfirmAction = 15;
constexpr std::uint8_t kKindWithoutExit = 3;
constexpr std::uint8_t kExitItem = 4;
constexpr std::uint32_t kStillOpen = 1;
// Has to stay equal to kNewGameConfirmed of the menu's options page, which compares the returned
// number with its own constant to tell a confirmed new game from a plain close.
constexpr std::uint32_t kClosedByConfirm = 2;
constexpr std::uint32_t kClosedByExit = 3;
constexpr std::int32_t kSoundMove = 38;
constexpr std::int32_t kSoundClose = 173;
constexpr std::uint32_t kFadeFrames = 15;
constexpr std::uint16_t kFadeColour = 0x0001;
constexpr std::uint8_t kMusicItem = 1;
constexpr std::uint8_t kSpeedItem = 2;
constexpr std::uint8_t kGammaItem = 3;
constexpr std::uint8_t kSlowSetting = 5;
constexpr std::uint8_t kFastSetting = 10;
constexpr std::uint32_t kFeaturesGammaOn = 0x55;   // gamma, gamma dither, divot, dither filter
constexpr std::uint32_t kFeaturesGammaOff = 0x56;  // the same with gamma off

// The state is written last, so the start request is not posted before the duration and direction
// it applies to.
void start_fade(const ScreenFade& fade, std::uint8_t direction) {
    fade.set_duration(kFadeFrames);
    fade.set_direction(direction);
    fade.set_state(ScreenFade::kStartRequested);
}

}  // namespace options_screen
}  // namespace

// Options screen frame for kind a0 (low byte); v0 = the close result (2 or 3) once the fade has
// covered the screen after a close, else 0.
void func_80010208(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace options_screen;
    const auto [kind_word] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::store_u32(rdram, frame.home(0), kind_word);
    // Game memory is big-endian, so the low byte of the stored word lies at offset 3: a0 =
    // 0x00000103 gives kind 3.
    const std::uint8_t kind = recomp::load_u8(rdram, frame.home(0) + 3);
    const game::PlayState play(rdram, game::kPlayState);
    const ScreenFade fade(rdram, game::kScreenFade);
    const auto u8 = [&](std::uint32_t symbol) { return recomp::load_u8(rdram, symbol); };
    const auto set_u8 = [&](std::uint32_t symbol, std::uint32_t v) { recomp::store_u8(rdram, symbol, recomp::low_byte(v)); };
    const auto step_set = [&] { recomp::call<void>(rdram, ctx, func_80088CC4, u8(game::kOptionsCursor)); };
    // Gives 0 when the current character has no input. The tests below compare with exactly 1, so
    // a larger hold value does not act again.
    const auto held = [&](std::uint32_t action) {
        const auto input = game::current_character_input(rdram);
        return input ? input->hold(action) : 0;
    };
    const auto stick = [&](game::stick::Axis axis) {
        return game::stick::counter(game::current_character_input(rdram), axis);
    };
    // Leaves the result alone: each path that closes the screen stores its own, before or after
    // this call. Either order works because kClosing reads the result on a later call at the
    // earliest.
    const auto close = [&] {
        set_u8(game::kOptionsState, kClosing);
        start_fade(fade, ScreenFade::kTowardsCovered);
        game::play_sound(rdram, ctx, kSoundClose, 0);
    };
    // One state a call; v0 is set once its callees are done (they leave their own v0 behind).
    const auto step = [&]() -> std::uint32_t {
        switch (u8(game::kOptionsState)) {
        case kOpen: {
            fade.set_colour(kFadeColour);
            start_fade(fade, ScreenFade::kTowardsClear);
            set_u8(game::kOptionsState, kOpening);
            // The kind fixes the range of the cursor: kinds 0 and 1 use items 1 to 4, kind 3 uses
            // 0 to 3 and the others 0 to 4. The cursor starts on the lowest item of its range.
            const bool from_item_one = kind == 0 || kind == 1;
            set_u8(game::kOptionsCursor, from_item_one ? 1 : 0);
            set_u8(game::kOptionsLowest, from_item_one ? 1 : 0);
            set_u8(game::kOptionsHighest, kind == kKindWithoutExit ? 3 : 4);
            // Has to be reset on opening, because kActive closes the screen on a result other than
            // kStillOpen and the value of the previous visit would end this one at once.
            game::kOptionsResult.store(rdram, kStillOpen);
            game::kPauseScreenFresh.store(rdram, 1);
            recomp::call<void>(rdram, ctx, func_80088A80);
            step_set();
            break;
        }
        case kOpening:
            // Input is not looked at until the fade is idle again, so a press made while the
            // picture is still brightening changes nothing here.
            if (fade.state() == ScreenFade::kIdle) {
                set_u8(game::kOptionsState, kActive);
            }
            break;
        case kActive: {
            // Limits the hold counters before the stick is read below, which is what lets a held
            // direction repeat.
            recomp::call<void>(rdram, ctx, func_8000EE60);
            const std::uint8_t lowest = u8(game::kOptionsLowest);
            const std::uint8_t highest = u8(game::kOptionsHighest);
            if (game::stick::fires_forward(stick(game::stick::Axis::kY))) {
                const std::uint8_t cursor = u8(game::kOptionsCursor);
                // The cursor wraps at both ends. With the range 1 to 4, forward goes from 2 to 1
                // and from 1 to 4, and back goes from 4 to 1.
                set_u8(game::kOptionsCursor, cursor > lowest ? cursor - 1 : highest);
                game::play_sound(rdram, ctx, kSoundMove, 0);
            }
            if (game::stick::fires_back(stick(game::stick::Axis::kY))) {
                const std::uint8_t cursor = u8(game::kOptionsCursor);
                set_u8(game::kOptionsCursor, cursor < highest ? cursor + 1 : lowest);
                game::play_sound(rdram, ctx, kSoundMove, 0);
            }
            // Kind 3 has no exit item, so confirm closes it from whichever item the cursor is on.
            // For the other kinds the close action does this, and confirm counts on the exit item
            // alone.
            if (kind == kKindWithoutExit) {
                if (held(kConfirmAction) == 1) game::kOptionsResult.store(rdram, kClosedByConfirm);
            } else if (held(kCloseAction) == 1) {
                game::kOptionsResult.store(rdram, kClosedByExit);
            }
            if (game::kOptionsResult.load(rdram) != kStillOpen) {
                close();
                return 0;
            }
            const std::uint8_t cursor = u8(game::kOptionsCursor);
            switch (cursor) {
            case 0:
            case 1:
            case 2:
            case 3: {
                // Items 0 to 3 map to the option bits 0x01, 0x02, 0x04 and 0x08. Setting or
                // clearing one leaves the other bits of the byte as they were.
                const std::uint8_t bit = static_cast<std::uint8_t>(1u << cursor);
                if (game::stick::fires_forward(stick(game::stick::Axis::kX))) {
                    game::play_sound(rdram, ctx, kSoundMove, 0);
                    play.set_options(play.options() | bit);
                }
                if (game::stick::fires_back(stick(game::stick::Axis::kX))) {
                    game::play_sound(rdram, ctx, kSoundMove, 0);
                    play.set_options(static_cast<std::uint8_t>(play.options() & ~bit));
                }
                const bool on = (play.options() & bit) != 0;
                if (cursor == kMusicItem) {
                    // The flag records which of the two music calls was made last, so a call is
                    // made when the option and the flag disagree and not on every frame. Off with
                    // flag 0 makes the first call and sets the flag; on with the flag set makes
                    // the second and clears it.
                    const std::uint32_t restored = game::kMusicChannelsRestored.load(rdram);
                    if (!on && restored == 0) {
                        game::kMusicChannelsRestored.store(rdram, 1);
                        recomp::call<void>(rdram, ctx, func_8000741C, 0);
                    } else if (on && restored != 0) {
                        game::kMusicChannelsRestored.store(rdram, 0);
                        recomp::call<void>(rdram, ctx, func_800074A8, 0);
                    }
                } else if (cursor == kSpeedItem) {
                    // Written on every frame the cursor rests here, moved stick or not, so an
                    // option loaded from elsewhere also takes effect once the cursor reaches its
                    // item.
                    play.set_reveal_speed(on ? kSlowSetting : kFastSetting);
                } else if (cursor == kGammaItem) {
                    recomp::call(rdram, ctx, osViSetSpecialFeatures_recomp, on ? kFeaturesGammaOn : kFeaturesGammaOff);
                }
                break;
            }
            case kExitItem:
                if (held(kConfirmAction) == 1) {
                    close();
                    game::kOptionsResult.store(rdram, kClosedByExit);
                    return 0;
                }
                break;
            default:
                switch_error(__func__, 0x80010208, 0x800C14BC);  // the jump lies in this function
            }
            step_set();
            break;
        }
        case kClosing:
            // The result is held back until the screen is covered, so the caller can swap screens
            // out of sight. The state stays kClosing, and a further call under a covered screen
            // would report the same result again.
            if (fade.state() == ScreenFade::kFinishedCovered) {
                recomp::call<void>(rdram, ctx, func_80088C64);
                return game::kOptionsResult.load(rdram);
            }
            break;
        default:
            break;
        }
        return 0;
    };
    recomp::set_result(ctx, step());
}
