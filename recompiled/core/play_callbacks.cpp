// The play modes' two game-loop callbacks (a mode request, extra lives and the pause screen; the
// object display data, the camera and the area scripts) and the game's three angle routines.
// The callbacks run on the game-loop thread; the angle routines on any game thread.
#include <cmath>

#include "port_hooks/camera_hooks.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/character_input.hpp"
#include "shared/routines.hpp"

namespace {
namespace play_callbacks {

constexpr std::uint16_t kDebugModeRequest = 0x02;
constexpr std::uint32_t kEndingAction = 14;
constexpr std::uint32_t kPauseAction = 12;
constexpr std::int32_t kNewlyPressed = 1;
constexpr std::uint32_t kLeaveNow = 1;
constexpr std::uint32_t kLeaveRetraces = 20;
constexpr std::int16_t kItemsPerLife = 100;
constexpr std::uint16_t kMostLives = 10;
constexpr std::uint64_t kLifeFromItems = 0x40000000;
constexpr std::uint8_t kBuildObjects = 0x01;
constexpr std::uint8_t kMoveCamera = 0x02;
constexpr std::uint8_t kRunAreaScripts = 0x04;
constexpr float kFullTurn = 360.0f;
constexpr std::int32_t kContinuedFractionTerms = 24;

// Hold counter of an action for character k: 1 on the frame its button is newly pressed.
std::int32_t hold_counter(std::uint8_t* rdram, std::uint32_t character, std::uint32_t action) {
    const auto input = game::character_input(rdram, character);
    return input ? input->hold(action) : 0;
}

// What the angle wrap does for a value no step of 360 can change (very large or infinite): the
// remainder of the division, kept in [0, 360).
float wrap_by_remainder(float angle) {
    float wrapped = std::fmod(angle, kFullTurn);
    if (wrapped < 0.0f) {
        wrapped += kFullTurn;
    }
    return wrapped;
}

}  // namespace play_callbacks
}  // namespace

// Play-mode update callback: the debug ending request, extra lives, and the pause screen when
// paused or when the pause button is newly pressed.
void func_8000BB58(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace play_callbacks;
    const auto [context] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::store_u32(rdram, frame.home(0), context);
    const game::PlayState play(rdram, game::kPlayState);
    const game::GameState state(rdram, game::kGameState);
    if ((game::kDebugSwitch.load(rdram) & kDebugModeRequest) != 0 &&
        hold_counter(rdram, 1, kEndingAction) == kNewlyPressed) {
        state.set_leave_request(kLeaveNow);
        state.set_leave_retraces(kLeaveRetraces);
        state.set_requested_mode(game::GameState::kModeEnding);
    }
    recomp::call<void>(rdram, ctx, func_8000BAD0);
    const bool paused = static_cast<std::int8_t>(play.pause()) == 1;
    const bool window_idle = game::ScreenWindow(rdram, game::kScreenWindow).kind() == game::ScreenWindow::kIdle;
    if ((paused && window_idle) || hold_counter(rdram, play.current_character(), kPauseAction) == kNewlyPressed) {
        recomp::call<void>(rdram, ctx, func_8000EF48);
    }
}

// Extra lives: every 100 collected items give a life (one hundred per call); lives are kept at 10
// or fewer. Both stores go through the port's lives filter.
void func_8000BAD0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace play_callbacks;
    recomp::Frame frame(ctx, 0x18);
    const game::PlayState play(rdram, game::kPlayState);
    if (static_cast<std::int16_t>(play.items()) >= kItemsPerLife) {
        play.set_items(static_cast<std::uint16_t>(play.items() - kItemsPerLife));
        play.set_lives(recomp::low_half(static_cast<std::uint32_t>(
            zentorik::cheats::filter_lives_store(play.lives_address(), play.lives() + 1))));
        play.set_progress(play.progress() | kLifeFromItems);
        game::play_sound(rdram, ctx, game::kExtraLifeSound.load(rdram), 0);
    }
    if (static_cast<std::int16_t>(play.lives()) > static_cast<std::int16_t>(kMostLives)) {
        play.set_lives(recomp::low_half(
            static_cast<std::uint32_t>(zentorik::cheats::filter_lives_store(play.lives_address(), kMostLives))));
    }
}

// Play-mode pre-draw callback: the port's cheats and the free camera's gate, then the object display data, the camera and
// the stage's area scripts as the game state's bits ask (the last two only while not paused).
void func_8000AD54(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace play_callbacks;
    recomp::Frame frame(ctx, 0x18);
    zentorik::cheats::apply_frame_hook(rdram);
    zentorik::camera::update_game_state_hook(rdram);
    const game::GameState state(rdram, game::kGameState);
    const game::PlayState play(rdram, game::kPlayState);
    if ((state.pre_draw_bits() & kBuildObjects) != 0) {
        recomp::call<void>(rdram, ctx, func_8001DAC8);
    }
    if (static_cast<std::int8_t>(play.pause()) == 0) {
        if ((state.pre_draw_bits() & kMoveCamera) != 0) {
            recomp::call<void>(rdram, ctx, func_80004408);
        }
        if ((state.pre_draw_bits() & kRunAreaScripts) != 0) {
            recomp::call<void>(rdram, ctx, func_8001BC08, static_cast<std::uint32_t>(play.stage()));
        }
    }
}

// Wraps an angle in degrees (f12) into [0, 360); f0 and f12 hold the result.
void func_8000ADE0(std::uint8_t*, RegisterContext* ctx) {
    using namespace play_callbacks;
    float angle = recomp::float_register(ctx, 12);
    bool stuck = false;
    if (angle < 0.0f) {
        while (angle < 0.0f && !stuck) {
            const float next = angle + kFullTurn;
            stuck = next == angle;
            angle = next;
        }
    } else {
        while (angle >= kFullTurn && !stuck) {
            const float next = angle - kFullTurn;
            stuck = next == angle;
            angle = next;
        }
    }
    if (stuck) {
        angle = wrap_by_remainder(angle);
    }
    recomp::set_float_register(ctx, 2, kFullTurn);
    recomp::set_float_register(ctx, 12, angle);
    recomp::set_result(ctx, angle);
}

// Arctangent of f12 in radians by a continued fraction (arguments beyond ±1 through 1/x); v0 holds
// the range class and f12 the reduced argument.
void func_8000AE70(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace play_callbacks;
    float x = recomp::float_register(ctx, 12);
    std::int32_t range = 0;
    if (x > 1.0f) {
        range = 1;
        x = 1.0f / x;
    } else if (x < -1.0f) {
        range = -1;
        x = 1.0f / x;
    }
    double tail = 0.0;
    for (std::int32_t k = kContinuedFractionTerms; k >= 1; k--) {
        const double q = recomp::f32_to_f64((x * recomp::s32_to_f32(k * k)) * x);
        tail = q / (recomp::s32_to_f64(2 * k + 1) + tail);
    }
    double r = recomp::f32_to_f64(x) / (1.0 + tail);
    if (range == 1) {
        r = game::kAtanUpperOffset.load(rdram) - r;
    } else if (range == -1) {
        r = game::kAtanLowerOffset.load(rdram) - r;
    }
    recomp::set_float_register(ctx, 12, x);
    recomp::set_result(ctx, range);
    recomp::set_result(ctx, recomp::f64_to_f32(r));
}

// Angle of the vector (f14, f12) in radians, in [0, 2 pi) with the game's constants.
void func_8000B038(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [y, x] = recomp::args<float, float>(rdram, ctx);
    const float a = y, b = x;  // named copies: the lambda below takes them
    recomp::Frame frame(ctx, 0x20);
    const auto arctangent = [&] { return recomp::f32_to_f64(recomp::call<float>(rdram, ctx, func_8000AE70, a / b)); };
    float angle = 0.0f;
    if (b == 0.0f && a > 0.0f) {
        angle = game::kAngleStraightUp.load(rdram);
    } else if (b == 0.0f && a < 0.0f) {
        angle = game::kAngleStraightDown.load(rdram);
    } else if (b < 0.0f) {
        angle = recomp::f64_to_f32(arctangent() + game::kAngleLeftHalf.load(rdram));
    } else if (b > 0.0f) {
        angle = a >= 0.0f ? recomp::f64_to_f32(arctangent())
                          : recomp::f64_to_f32(arctangent() + game::kAngleLowerRight.load(rdram));
    }
    recomp::set_result(ctx, angle);
}
