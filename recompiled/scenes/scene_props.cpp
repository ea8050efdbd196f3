/*
 * Runs three object behaviours as small state machines and offers step functions for values that
 * other code owns. A behaviour call handles one state, and the parameters, counters and speeds it
 * needs later stay in the object's own record in game memory. The skip object goes from waiting
 * for a press (0) to waiting for the shared screen fade (10) to the mode request (20), then frees
 * itself. The scenery objects loop: state 0 draws a place, delay and speed, state 1 counts the
 * delay down and state 2 glides until the end z leads back to 0. The ramps and the angle step keep
 * no state, only change the float at the address they get, so a caller repeats them for each step.
 */
#pragma GCC diagnostic warning "-Wdeprecated-declarations"
// What the scene actor hands out or calls: the skip object that ends a scene on one input action,
// the two streaming-scenery behaviours that glide along z and start over, the sound-level ramps
// and the angle step. Behaviours are object callbacks (a0 = slot); all run on the game thread.
#include <cstdint>
#include <cstdlib>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/scenes_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/character_input.hpp"
#include "shared/game_division.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;

namespace {
namespace scene_props {

// Bits of the skip object's flag word, tested when the press comes. The two music fade bits are
// read a second time once the screen is covered, so the flag word has to stay unchanged until
// then.
constexpr std::uint32_t kStopMusicA = 0x0001, kStopChannelA = 0x0002, kStopMusicB = 0x0004, kStopChannelB = 0x0008;
constexpr std::uint32_t kFadeMusicA = 0x0010, kFadeMusicB = 0x0040;
constexpr std::uint32_t kCloseMessage = 0x0100, kFreeObject = 0x0200, kFadeScreen = 0x1000;
constexpr std::int16_t kRestoredVolume = 20000;
constexpr std::uint32_t kHeldAction = 15;
constexpr std::int32_t kHeldActionCount = 10;
// Action 15 is not in this list: it gets a hold count instead of a cleared lock.
constexpr std::uint32_t kUnlockedActions[] = {14, 5, 4, 3, 2, 1, 0};
constexpr std::int32_t kNoDestination = -1;
constexpr std::int32_t kFadeDistance = 500;
constexpr std::uint8_t kStartAlpha = 127;

// A range of the scenery: the absolute difference as a signed 16-bit value, for the unsigned remainder.
std::uint32_t range_of(std::int32_t a, std::int32_t b) {
    // The subtraction runs in 64 bits, so two far-apart 32-bit values can't overflow. Only the low
    // 16 bits are kept and sign-extended: -300 and 500 give 800, while a difference of 32768 or
    // more turns into a huge unsigned value. Equal ends give 0, which then reaches the remainder
    // as its divisor.
    const std::int64_t difference = std::llabs(static_cast<std::int64_t>(a) - b);
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(difference & 0xFFFF)));
}

void stop_music(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t player) {
    game::stop_music(rdram, ctx, player & 0xFF);
}

// Carries out the flagged actions once, in the pass that sees the press. For each music player the
// stop bit wins over the fade bit.
void skip_pressed(std::uint8_t* rdram, RegisterContext* ctx, const game::SkipObject& w) {
    const std::uint32_t flags = w.skip_flags();
    const std::uint32_t fade_out = w.fade_out() & 0xFFFF;
    if ((flags & kStopMusicA) != 0) {
        stop_music(rdram, ctx, w.music_a());
    } else if ((flags & kFadeMusicA) != 0) {
        game::fade_out_music(rdram, ctx, fade_out, w.music_a() & 0xFF);
    }
    if ((flags & kStopMusicB) != 0) {
        stop_music(rdram, ctx, w.music_b());
    } else if ((flags & kFadeMusicB) != 0) {
        game::fade_out_music(rdram, ctx, fade_out, w.music_b() & 0xFF);
    }
    if ((flags & kStopChannelA) != 0) {
        game::stop_sound(rdram, ctx, w.channel_a() & 0xFF);
    }
    if ((flags & kStopChannelB) != 0) {
        game::stop_sound(rdram, ctx, w.channel_b() & 0xFF);
    }
    // This only requests the fade; state 10 of the skip object polls the same shared record until
    // it reports covered.
    if ((flags & kFadeScreen) != 0) {
        const game::ScreenFade fade(rdram, game::kScreenFade);
        fade.set_duration(w.fade_length());
        fade.set_state(game::ScreenFade::kStartRequested);
        fade.set_direction(game::ScreenFade::kTowardsCovered);
    }
    if ((flags & kCloseMessage) != 0) {
        game::MessageWindow(rdram, game::kMessageWindow).set_state(game::MessageWindow::kClosed);
    }
    // The freed slot is another object than the skip object, which must live on to see the fade
    // through and request the mode.
    if ((flags & kFreeObject) != 0) {
        game::free_object(rdram, ctx, obj::slot_argument(w.freed_slot()));
    }
}

// The end of the skip: the current character's input is calmed, the message and conversation
// closed, the mode requested; the skip object frees itself.
void skip_finish(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const game::SkipObject& w) {
    // Without a current input only the calming is left out; the mode request below still goes
    // ahead. A hold count of 10 is past the 1 that marks a fresh press, so an action 15 still held
    // isn't taken for a new one.
    if (const auto input = game::current_character_input(rdram)) {
        input->set_hold(kHeldAction, kHeldActionCount);
        for (const std::uint32_t action : kUnlockedActions) {
            input->set_lock(action, 0);
        }
    }
    game::MessageWindow(rdram, game::kMessageWindow).set_state(game::MessageWindow::kClosed);
    game::kConversationRunning.store(rdram, 0);
    const game::GameState state(rdram, game::kGameState);
    state.set_leave_request(1);
    state.set_leave_retraces(20);
    state.set_requested_mode(static_cast<std::int16_t>(w.next_mode() & 0xFFFF));
    // -1 means the skip leads to no particular stage and leaves the next stage as it was.
    if (w.destination() != kNoDestination) {
        game::PlayState(rdram, game::kPlayState).set_next_stage(recomp::low_half(static_cast<std::uint32_t>(w.destination())));
    }
    // Comes last because the lines above still read the mode and destination from this object's
    // record.
    game::free_object(rdram, ctx, slot);
}

// The share of the speed that falls along z for the object's heading: all of it at rotation 0, the
// negative of it after half a turn. Both glides end when z reaches the end from below, so the
// result has to be positive for them to finish.
float z_speed(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, float speed, std::uint32_t factors) {
    return speed * game::cosine(rdram, ctx, game::radians(rdram, o.rotation(1), factors));
}

// A delay counter that fires when it goes below 0.
bool delay_over(std::uint8_t* rdram, std::uint32_t delay_address) {
    // A delay of 5 is stored as 4, 3, 2, 1, 0, -1, so the sixth call is the first to return true.
    // A delay of 0 fires on the first call.
    const std::int32_t left = recomp::load_s32(rdram, delay_address) - 1;
    recomp::store_s32(rdram, delay_address, left);
    return left < 0;
}

}  // namespace scene_props
}  // namespace

// Skip object: on a press of its action silences what it was told to, fades the screen and, once
// the fade is over, requests its mode.
void func_80028024(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace scene_props;
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        const game::SkipObject w(rdram, o.address());
        switch (o.state()) {
            case 0:
                // The mask keeps the action number within 0 to 15. Testing for a count of exactly
                // 1 means that a button already held when the object appears doesn't skip the
                // scene.
                if (const auto input = game::current_character_input(rdram);
                    input && input->hold(static_cast<std::uint32_t>(w.action()) & 0xF) == 1) {
                    skip_pressed(rdram, ctx, w);
                    o.set_state(10);
                }
                break;
            case 10:
                // Without the fade-screen bit nothing here starts a fade, and the wait lasts until
                // other code brings the shared fade to covered.
                if (game::ScreenFade(rdram, game::kScreenFade).state() == game::ScreenFade::kFinishedCovered) {
                    // The volume is put back only behind the covered screen, and only for players
                    // with the fade bit, ready for the music that plays next.
                    if ((w.skip_flags() & kFadeMusicA) != 0) {
                        game::set_music_volume(rdram, ctx, kRestoredVolume, w.music_a() & 0xFF);
                    }
                    if ((w.skip_flags() & kFadeMusicB) != 0) {
                        game::set_music_volume(rdram, ctx, kRestoredVolume, w.music_b() & 0xFF);
                    }
                    o.set_state(20);
                }
                break;
            case 20: skip_finish(rdram, ctx, slot, w); break;
            default: break;
        }
    });
}

// Plain streaming scenery: a random x, a wait, then a glide along z to its end, and again.
void func_80027E80(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace scene_props;
    obj::run_behaviour(rdram, ctx, 0x28, __func__, [&](std::int32_t, const game::GameObject& o) {
        const game::StreamingScenery w(rdram, o.address());
        switch (o.state()) {
            case 0: {
                o.set_pos(1, recomp::s32_to_f32(w.y()));
                o.set_pos(2, recomp::s32_to_f32(w.start_z()));
                const std::uint32_t r1 = game::random_number(rdram, ctx);
                // The offset is added upwards from x_start, so that has to be the lower end. With
                // -200 and 200 the range is 400 and x lies between -200 and 199; the upper end
                // itself isn't drawn.
                const auto offset = static_cast<std::int32_t>(game::console_remainder_u32(r1, range_of(w.x_end(), w.x_start())));
                o.set_pos(0, recomp::s32_to_f32(w.x_start() + offset));
                const std::uint32_t r2 = game::random_number(rdram, ctx);
                // A positive delay range of 60 gives delays of 5 to 64.
                w.set_delay(static_cast<std::int32_t>(game::console_remainder_u32(r2, static_cast<std::uint32_t>(w.delay_range()))) + 5);
                // Worked out once per round: a change of speed or rotation during the wait or the
                // glide takes effect only when state 0 runs again.
                o.set_velocity(2, z_speed(rdram, ctx, o, w.speed(), game::kStreamingSceneryCosFactors));
                o.set_state(1);
                break;
            }
            case 1:
                if (delay_over(rdram, w.delay_address())) {
                    o.set_state(2);
                }
                break;
            case 2:
                o.set_pos(2, o.pos(2) + o.velocity(2));
                if (o.pos(2) >= recomp::s32_to_f32(w.end_z())) {
                    o.set_state(0);
                }
                break;
            default: break;
        }
    });
}

// Fading streaming scenery: a random place outside a keep-out band, a wait, a glide along z that
// fades the object out over its last 500 units, and again.
void func_80027B50(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace scene_props;
    obj::run_behaviour(rdram, ctx, 0x30, __func__, [&](std::int32_t, const game::GameObject& o) {
        const game::FadingScenery w(rdram, o.address());
        switch (o.state()) {
            case 0: {
                o.set_pos(2, recomp::s32_to_f32(w.start_z()));
                const std::uint32_t r1 = game::random_number(rdram, ctx);
                // x counts up from its low end and y, below, counts down from its high end. Both
                // are cut to signed 16 bits before the band tests.
                std::int32_t x = static_cast<std::int16_t>(
                    (w.x_low() + static_cast<std::int32_t>(game::console_remainder_u32(r1, range_of(w.x_low(), w.x_high())))) & 0xFFFF);
                const std::uint32_t r2 = game::random_number(rdram, ctx);
                std::int32_t y = static_cast<std::int16_t>(
                    (w.y_high() - static_cast<std::int32_t>(game::console_remainder_u32(r2, range_of(w.y_high(), w.y_low())))) & 0xFFFF);
                // The axes are tested separately, and a value on a band's edge is allowed. With x
                // from -400 to 400, a band from -100 to 100 and a random value of 450, x becomes
                // 50, falls inside and moves to -400 or 400 by the low bit of another random
                // number. A y inside its band always goes to the high end.
                if (w.x_band_low() < x && x < w.x_band_high()) {
                    x = (game::random_number(rdram, ctx) & 1) != 0 ? w.x_low() : w.x_high();
                }
                if (w.y_band_low() < y && y < w.y_band_high()) {
                    y = w.y_high();
                }
                o.set_pos(0, recomp::s32_to_f32(x));
                o.set_pos(1, recomp::s32_to_f32(y));
                const std::uint32_t r = game::random_number(rdram, ctx);
                w.set_delay(static_cast<std::int32_t>(game::console_remainder_u32(r, static_cast<std::uint32_t>(w.delay_range()))) + 5);
                o.set_colour(3, kStartAlpha);
                // The fade is kept as a float next to the byte alpha, so that steps smaller than 1
                // add up instead of being lost.
                w.set_fade(127.0f);
                o.set_velocity(2, z_speed(rdram, ctx, o, recomp::s32_to_f32(w.speed()), game::kFadingSceneryCosFactors));
                const double factor = game::kSceneryFadeFactor.load(rdram);
                // The step grows with the speed: at full speed along z the last 500 units take 500
                // / speed passes, so the total drop is about 500 times the factor whatever the
                // speed.
                w.set_fade_step(recomp::f64_to_f32(recomp::s32_to_f64(std::abs(w.speed())) * factor));
                o.set_state(1);
                break;
            }
            case 1:
                if (delay_over(rdram, w.delay_address())) {
                    o.set_state(2);
                }
                break;
            case 2:
                o.set_pos(2, o.pos(2) + o.velocity(2));
                // With an end z of 1000 the fade begins once z is above 500.
                if (o.pos(2) > recomp::s32_to_f32(w.end_z() - kFadeDistance)) {
                    w.set_fade(w.fade() - w.fade_step());
                    // Below 0 the last alpha stays; a fade of -1 cut to a byte would become 255
                    // and make the object flash up again.
                    if (w.fade() >= 0.0f) {
                        o.set_colour(3, recomp::low_byte(static_cast<std::uint32_t>(recomp::trunc_to_s32(w.fade()))));
                    }
                }
                if (recomp::s32_to_f32(w.end_z()) <= o.pos(2)) {
                    o.set_state(0);
                }
                break;
            default: break;
        }
    });
}

// Raises a sound level by a step up to a ceiling and sets the channel's volume from it.
void func_80028320(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [ceiling_arg, level_address, step, channel] =
        recomp::args<std::int32_t, std::uint32_t, float, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    const float ceiling = recomp::s32_to_f32(ceiling_arg);
    // The level may pass the ceiling once: with ceiling 7 and step 0.5, a level of 7.0 is stored
    // as 7.5 without a volume call, and later calls then do nothing. The channel keeps the last
    // volume it was given.
    if (recomp::load_f32(rdram, level_address) <= ceiling) {
        const float level = recomp::load_f32(rdram, level_address) + step;
        recomp::store_f32(rdram, level_address, level);
        if (level <= ceiling) {
            // The whole part of the level fills bits 12 to 14 over a full lower part: 3.6 gives
            // 0x3FFF and 7 gives 0x7FFF.
            const std::uint32_t value = ((static_cast<std::uint32_t>(recomp::trunc_to_s32(level)) & 7) << 12) | 0xFFF;
            recomp::call<void>(rdram, ctx, func_80009088, value, channel & 0xFF);
        }
    }
}

// Lowers a sound level by a step (from at most 7) and sets the channel's volume from it.
void func_800283A4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [level_address, step, channel] = recomp::args<std::uint32_t, float, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    // A raise can leave the level just above 7, so it is brought back first; otherwise the first
    // volume on the way down could exceed 0x7FFF.
    if (recomp::f32_to_f64(recomp::load_f32(rdram, level_address)) > 7.0) {
        recomp::store_f32(rdram, level_address, 7.0f);
    }
    // Once the level drops below 1 it is stored but no longer sent, and further calls change
    // nothing. The lowest volume sent is thus 0x1FFF, for a whole part of 1; silencing the channel
    // is left to the caller.
    if (recomp::f32_to_f64(recomp::load_f32(rdram, level_address)) >= 1.0) {
        const float level = recomp::load_f32(rdram, level_address) - step;
        recomp::store_f32(rdram, level_address, level);
        if (recomp::f32_to_f64(level) >= 1.0) {
            const std::uint32_t value = static_cast<std::uint32_t>(recomp::trunc_to_s32(level)) * 4096 + 4095;
            recomp::call<void>(rdram, ctx, func_80009088, value, channel & 0xFF);
        }
    }
}

// Adds a step to an angle; from the wrap limit on it starts again at 0.
void func_80028460(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address, step] = recomp::args<std::uint32_t, float>(rdram, ctx);
    const float value = recomp::load_f32(rdram, address) + step;
    recomp::store_f32(rdram, address, value);
    // The part beyond the limit is dropped, not carried over, so each turn starts at exactly 0.
    // Only the upper end is tested.
    if (recomp::f32_to_f64(value) >= game::kAngleWrapLimit.load(rdram)) {
        recomp::store_f32(rdram, address, 0.0f);
    }
}
