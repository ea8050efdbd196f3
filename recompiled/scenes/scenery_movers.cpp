// Scenery that moves by itself: two sliders that glide along z for a fixed number of frames (or
// jump to their end once the walking figure has arrived), a swimmer that crosses a band from a
// random place and a flyer that roams a box. Behaviour callbacks (a0 = slot), game thread only.
#include <cstdint>
#include <cstdlib>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/scenes_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_division.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;

namespace {
namespace scenery_movers {

constexpr std::int32_t kPitchFlipFrames = 80;
constexpr float kPitchStep = 0.1875f;

struct Slider {
    std::int32_t frames;
    float end_z;
    bool towards_minus;  // the second slider steps by (z - end) / frames and subtracts
};

bool figure_arrived(std::uint8_t* rdram) { return game::GameState(rdram, game::kGameState).mode_step() != 0; }

void slide(std::uint8_t* rdram, RegisterContext* ctx, const Slider& s, const char* function) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    const auto o = obj::slot_object(rdram, obj::slot_argument(a0), function);
    if (!o) {
        return;
    }
    const game::SliderWords w(rdram, o->address());
    switch (o->state()) {
        case 0:
            w.set_frames_left(s.frames);
            w.set_end_z(s.end_z);
            w.set_step(s.towards_minus ? recomp::f64_to_f32((recomp::f32_to_f64(o->pos(2)) - s.end_z) / s.frames) : 1.85f);
            o->set_state(1);
            break;
        case 1:
            o->set_pos(2, s.towards_minus ? o->pos(2) - w.step() : o->pos(2) + w.step());
            w.set_frames_left(w.frames_left() - 1);
            if (w.frames_left() <= 0 || figure_arrived(rdram)) {
                o->set_pos(2, s.end_z);
                o->set_state(2);
            }
            break;
        default: break;
    }
}

// A random number's remainder by a range of the scene's data, signed and by the console's divide
// unit: a range of 0 gives the number itself, where game::random_below's would trap.
std::int32_t random_within(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t range) {
    return game::console_remainder_s32(static_cast<std::int32_t>(game::random_number(rdram, ctx)), range);
}

}  // namespace scenery_movers
}  // namespace

// Slider: 200 frames along +z by 1.85 a frame, ending at z 370.
void func_8003754C(std::uint8_t* rdram, RegisterContext* ctx) {
    scenery_movers::slide(rdram, ctx, {200, 370.0f, false}, __func__);
}

// Slider: 210 frames toward z 470 in even steps from where it starts.
void func_8003760C(std::uint8_t* rdram, RegisterContext* ctx) {
    scenery_movers::slide(rdram, ctx, {210, 470.0f, true}, __func__);
}

// Swimmer: from a random place of a band, after a random wait, toward +z with a swinging pitch.
void func_800376D4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace scenery_movers;
    obj::run_behaviour(rdram, ctx, 0x28, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        const game::SwimmerWords w(rdram, o.address());
        switch (o.state()) {
            case 0: {
                const std::int32_t a = random_within(rdram, ctx, 40);
                const std::int32_t b = random_within(rdram, ctx, 10);
                const float speed = recomp::s32_to_f32(w.speed());
                if (b < 4) {
                    o.set_rotation(1, recomp::s32_to_f32(a) - 20.0f);
                    game::set_heading_velocity(rdram, ctx, slot, speed);
                } else {
                    o.set_rotation(1, 200.0f - recomp::s32_to_f32(a));
                    game::set_heading_velocity(rdram, ctx, slot, speed);
                    o.set_velocity(2, o.velocity(2) * -1.0f);
                }
                o.set_pos(1, recomp::s32_to_f32(w.start_y()));
                o.set_pos(2, recomp::s32_to_f32(w.start_z()));
                const auto band = static_cast<std::int16_t>(std::abs(w.x_end() - w.x_start()) & 0xFFFF);
                o.set_pos(0, recomp::s32_to_f32(w.x_start() + random_within(rdram, ctx, band)));
                w.set_wait(random_within(rdram, ctx, w.wait_range()) + 5);
                w.set_pitch_falling(0);
                w.set_pitch_frames(0);
                o.set_rotation(0, 0.0f);
                o.set_state(1);
                break;
            }
            case 1:
                if (random_within(rdram, ctx, 100) >= 71) {
                    o.set_state(2);
                }
                break;
            case 2:
                w.set_wait(w.wait() - 1);
                if (w.wait() < 0) {
                    o.set_state(3);
                }
                break;
            case 3:
                recomp::call<std::uint32_t>(rdram, ctx, func_800250CC, slot);
                w.set_pitch_frames(w.pitch_frames() + 1);
                if (w.pitch_frames() > kPitchFlipFrames) {
                    w.set_pitch_frames(0);
                    w.set_pitch_falling(w.pitch_falling() == 0 ? 1 : 0);
                }
                o.set_rotation(0, w.pitch_falling() == 0 ? o.rotation(0) + kPitchStep : o.rotation(0) - kPitchStep);
                if (o.pos(2) >= recomp::s32_to_f32(w.limit_z())) {
                    o.set_state(0);
                }
                break;
            default: break;
        }
    });
}

// Flyer: roams between random points of a box through the shared motion routine.
void func_800379EC(std::uint8_t* rdram, RegisterContext* ctx) {
    obj::run_behaviour(rdram, ctx, 0x18, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        const game::ObjectMover m(rdram, o.address());
        switch (o.state()) {
            case 0: {
                o.set_flags(o.flags() | obj::kAlphaCompare);
                m.set_mode(1);
                m.set_step(0);
                const float centre[3] = {0.0f, 40.0f, 500.0f};
                for (std::uint32_t i = 0; i < 3; i++) m.set_point_a(i, centre[i]);
                m.set_wander_half_x(500.0f);
                m.set_wander_height(300.0f);
                m.set_wander_half_z(500.0f);
                o.set_rotation(0, 60.0f);
                m.set_speed(4.0f);
                m.set_max_rise(2.0f);
                m.set_rise_step(game::kFlyerRiseStep.load(rdram));
                m.set_turn_divisor(8.0f);
                m.set_arrival(60.0f);
                o.set_state(1);
                break;
            }
            case 1: recomp::call<void>(rdram, ctx, func_80021B90, slot); break;
            default: break;
        }
    });
}
