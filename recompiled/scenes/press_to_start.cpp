// The press-to-start handler of the title (mode 100's update callback): waits for the confirm
// action, shows the pulsing prompt, waits for a second press or the timer, fades out and asks for
// the menu (after a press) or the attract sequence (after the timer). Game-loop thread only; it
// meets the title scene through the game state's title words and the screen fade.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/character_input.hpp"
#include "shared/routines.hpp"

namespace {
namespace press_to_start {

using game::GameState;
using game::ScreenFade;

constexpr std::uint32_t kConfirmAction = 12;
constexpr std::uint32_t kConfirmSound = 173;
// The pulse counter must exceed this before the direction turns, so a half-period is 60 moving
// calls and one turning call. The 60.0 that divides the pulse range in step 1 has to change with
// it.
constexpr std::uint8_t kHalfPeriod = 60;
// Title bit that lets a press end the wait early. While it is clear, a press alone does not.
constexpr std::uint8_t kSecondPressOpen = 0x02;
constexpr std::int32_t kTimerLimit = 56;
constexpr std::uint16_t kNoBackground = 0x08;
constexpr std::int16_t kMenuMode = 300, kAttractMode = 99;

// Just a hold value of exactly 1 counts, so a larger value does not register as another press.
// When there is no character input the answer is false.
bool confirm_pressed(std::uint8_t* rdram) {
    const auto input = game::current_character_input(rdram);
    return input && input->hold(kConfirmAction) == 1;
}

// The state goes in last, so a start request stands beside the direction and duration it belongs
// to. The colour is left as it was; a caller that needs a certain one sets it first.
void start_fade(std::uint8_t* rdram, std::uint32_t frames) {
    const ScreenFade fade(rdram, game::kScreenFade);
    fade.set_direction(ScreenFade::kTowardsCovered);
    fade.set_duration(frames);
    fade.set_state(ScreenFade::kStartRequested);
}

// The pool is set up before the two handles are taken from it. The handles stay in kPromptHandles
// until step 3 of the handler gives both back.
void take_prompt(std::uint8_t* rdram, RegisterContext* ctx) {
    game::init_pool(rdram, ctx, game::kImagePool.address, game::kImagePoolElements.address,
                    game::kImagePoolHandles.address, game::kImagePoolElements.count());
    const std::uint32_t images[2] = {game::kPromptImage, game::kPromptSecondImage};
    for (std::uint32_t i = 0; i < 2; i++) {
        game::kPromptHandles.store(rdram, i,
                          static_cast<std::uint32_t>(game::take_pool_handle(rdram, ctx, game::kImagePool.address,
                                                                            images[i])));
    }
}

// The wait for the second press or the timer; true when it is over.
bool wait_over(std::uint8_t* rdram, RegisterContext* ctx) {
    const GameState gs(rdram, game::kGameState);
    const bool pressed = confirm_pressed(rdram);
    // An open press skips the timer check. Otherwise the timer decides, and a press in the very
    // call that finds it run out still counts as a press and leads to the menu.
    if (!pressed || (gs.title_bits() & kSecondPressOpen) == 0) {
        const auto timer = game::RetraceTimer::element(rdram, game::kRetraceTimers, gs.title_timer());
        // The comparison is unsigned: 55 keeps waiting, 56 ends the wait, and a negative value
        // becomes a huge number and ends it too.
        if (static_cast<std::uint32_t>(timer.value()) < static_cast<std::uint32_t>(kTimerLimit)) {
            recomp::call<void>(rdram, ctx, func_800817D0, 0u);
            return false;
        }
    }
    if (pressed) {
        game::play_sound(rdram, ctx, kConfirmSound, 0u);
    } else {
        // Step 1 cleared this flag, and step 4 reads it to choose between the two modes.
        game::kPressTimedOut.store(rdram, 1);
    }
    recomp::call<std::uint32_t>(rdram, ctx, func_80013ECC, game::kRetraceTimers.address, std::uint32_t{gs.title_timer()});
    ScreenFade(rdram, game::kScreenFade).set_colour(1);
    start_fade(rdram, pressed ? 60 : 180);
    if (!pressed) {
        game::fade_out_music(rdram, ctx, 120u, 0u);
    }
    return true;
}

}  // namespace press_to_start
}  // namespace

// The title's press-to-start handler (mode 100's update callback); a0, the loop's record, is not read.
void func_8008191C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace press_to_start;
    recomp::Frame frame(ctx, 0x20);
    const GameState gs(rdram, game::kGameState);
    // One step runs per call, and a step moves on by storing the next number. Step 5 has no case,
    // so the mode request in step 4 is not repeated.
    switch (gs.mode_step()) {
        case 0:
            if (confirm_pressed(rdram)) {
                game::play_sound(rdram, ctx, kConfirmSound, 0u);
                // Step 1 follows on the next call without waiting for this fade to finish.
                start_fade(rdram, 30);
                gs.set_mode_step(1);
            }
            break;
        case 1:
            game::kPressTimedOut.store(rdram, 0);
            gs.set_pulse_counter(0);
            gs.set_pulse_rising(1);
            gs.set_pulse_half_period(kHalfPeriod);
            // The division is done in double precision and narrowed afterwards. A range of 240
            // would give a step of 4 per call.
            game::kPromptPulseStep.store(rdram,
                              recomp::f64_to_f32(game::kPromptPulseRange.load(rdram) / 60.0));
            game::kPromptPulseLevel.store(rdram, 0.0f);
            take_prompt(rdram, ctx);
            gs.set_mode_step(2);
            break;
        case 2:
            if (wait_over(rdram, ctx)) {
                gs.set_mode_step(3);
            }
            break;
        case 3:
            // The handles are released only once the screen is fully covered, so the prompt is not
            // taken away in view. The pulse no longer runs in this step.
            if (ScreenFade(rdram, game::kScreenFade).state() == ScreenFade::kFinishedCovered) {
                for (std::uint32_t i = 0; i < 2; i++) {
                    game::release_pool_handle(rdram, ctx, game::kImagePool.address,
                                              game::kPromptHandles.load(rdram, i));
                }
                const game::PlayState play(rdram, game::kPlayState);
                play.set_draw_skip(play.draw_skip() | kNoBackground);
                gs.set_mode_step(4);
            }
            break;
        case 4:
            gs.set_leave_request(1);
            gs.set_leave_retraces(30);
            // Zero means a press ended the wait and requests mode 300; otherwise mode 99 is
            // requested and the music stopped.
            if (game::kPressTimedOut.load(rdram) == 0) {
                gs.set_requested_mode(kMenuMode);
            } else {
                gs.set_requested_mode(kAttractMode);
                game::stop_music(rdram, ctx, 0u);
            }
            gs.set_mode_step(5);
            break;
        default: break;
    }
}

// The prompt's pulse: the level rises and falls over the half-period and sets the prompt's alpha.
void func_800817D0(std::uint8_t* rdram, RegisterContext*) {
    const game::GameState gs(rdram, game::kGameState);
    gs.set_pulse_counter(static_cast<std::uint8_t>(gs.pulse_counter() + 1));
    // Starting from 0, calls 1 to 60 move the level and call 61 turns it. The counter is cut to
    // eight bits, so a half-period of 255 could never be exceeded.
    if (gs.pulse_counter() > gs.pulse_half_period()) {
        // The level snaps to the exact end of its range, which drops any rounding error the steps
        // built up. This call returns without writing alpha, so the prompt keeps its last one.
        game::kPromptPulseLevel.store(rdram, gs.pulse_rising() != 0 ? 255.0f : 0.0f);
        gs.set_pulse_rising(gs.pulse_rising() != 0 ? 0 : 1);
        gs.set_pulse_counter(0);
        return;
    }
    const float step = game::kPromptPulseStep.load(rdram);
    const float level = game::kPromptPulseLevel.load(rdram);
    const float next = gs.pulse_rising() != 0 ? level + step : level - step;
    game::kPromptPulseLevel.store(rdram, next);
    // The fraction is cut off and the low byte kept: 127.5 gives 127, while a level of 256 would
    // wrap to 0.
    game::ImageElement(rdram, game::kPromptImage).set_alpha(recomp::low_byte(static_cast<std::uint32_t>(recomp::trunc_to_s32(next))));
}
