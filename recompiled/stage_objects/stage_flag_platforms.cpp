// Objects tied to the stage's progress bits and to switch words other objects set: a platform that
// floats until its switch is cleared and then sinks, two levels that rise until their switch stops
// them; and small behaviours: a one-shot slide along z, a stepping riser, a starter that ends the
// blank screen with a fade and the set-up of the shared wandering motion. Behaviour callbacks
// (a0 = slot), game thread only. The heights live in globals, so instances share them.
#include <cstdint>
#include <string>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recomp/replacements.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stage_objects_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;

namespace {
namespace stage_flags {

constexpr std::uint16_t kSwitchOn = 0x01;
constexpr std::uint16_t kFloatingSank = 0x01;   // the stage's bit: its platform sank, its slow level rose
constexpr std::uint16_t kFastLevelDone = 0x08;  // the stage's bit: its fast level stops at once
constexpr float kFloatHeight = 20.0f;
constexpr float kBobDepth = 10.0f;
constexpr std::int32_t kBobPeriod = 360;
constexpr float kRisenLevel = 500.0f;
constexpr float kLevelLift = 16.0f;

std::uint32_t stage(std::uint8_t* rdram) { return game::PlayState(rdram, game::kPlayState).stage(); }

std::uint32_t stage_bits_address(std::uint8_t* rdram) { return game::kStageProgressBits + 2 * stage(rdram); }
std::uint16_t stage_bits(std::uint8_t* rdram) { return recomp::load_u16(rdram, stage_bits_address(rdram)); }
void set_stage_bit(std::uint8_t* rdram, std::uint16_t bit) {
    recomp::store_u16(rdram, stage_bits_address(rdram), stage_bits(rdram) | bit);
}

bool switch_on(std::uint8_t* rdram, std::uint32_t word) { return (recomp::load_u16(rdram, word) & kSwitchOn) != 0; }
void clear_switch(std::uint8_t* rdram, std::uint32_t word) {
    recomp::store_u16(rdram, word, recomp::load_u16(rdram, word) & ~kSwitchOn);
}

// The shared level height and the current stage's copy of it.
void set_level(std::uint8_t* rdram, float level) {
    game::kWaterLevel.store(rdram, level);
    game::StageRecord::element(rdram, game::kStageEnvironments, stage(rdram)).set_height(level);
}

// The platform height of the current stage's record, or nothing (reported once) when the stage
// has no record inside the game's memory.
bool platform_height(std::uint8_t* rdram, float& height) {
    const std::uint32_t s = stage(rdram);
    const std::uint32_t record = s < game::kStageAreaTables.count() ? game::kStageAreaTables.load(rdram, s) : 0;
    if (!recomp::rdram_range_valid(record, game::StagePlatform::kSize)) {
        obj::report_once("func_800290D0: a stage without a stage record",
                         "func_800290D0: stage " + std::to_string(s) + " has no stage record; the platform stays");
        return false;
    }
    height = game::StagePlatform(rdram, record).height();
    return true;
}

// A rising level: +step a frame (in double precision) until its switch word stops it.
void rise(std::uint8_t* rdram, const GameObject& o, double step) {
    const float level = game::plus(game::kWaterLevel.load(rdram), step);
    set_level(rdram, level);
    o.set_pos(1, level + kLevelLift);
}

struct Level {
    std::uint16_t stage_bit;     // the stage's bit read at the start
    std::uint32_t stop_switch;   // bit 0x01 holds the level
    double step;                 // rise a frame
    bool slow;                   // starts risen on a marked stage and marks the stage; the fast one
                                 // clears its stop switch on a marked stage instead
};

// Both levels: states 0 and 1 set up what a stage with the level's bit starts with (state 1 only
// on such a stage), state 2 rises while the stop switch is off.
void run_level(std::uint8_t* rdram, RegisterContext* ctx, const Level& level, const char* function) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    const auto o = obj::slot_object(rdram, obj::slot_argument(a0), function);
    if (!o) {
        return;
    }
    const std::int32_t state = o->state();
    if (state == 0 || state == 1) {
        const bool marked = state == 1 || (stage_bits(rdram) & level.stage_bit) != 0;
        if (marked && level.slow) {
            set_level(rdram, kRisenLevel);
            o->set_pos(1, kRisenLevel + kLevelLift);
        } else if (marked) {
            clear_switch(rdram, level.stop_switch);
        }
        o->set_state(state == 0 && marked ? 1 : 2);
    } else if (state == 2 && !switch_on(rdram, level.stop_switch)) {
        if (level.slow) {
            set_stage_bit(rdram, level.stage_bit);
        }
        rise(rdram, *o, level.step);
    }
}

}  // namespace stage_flags
}  // namespace

// Floating platform: bobs 20 above its stage's height while its switch is on, then sinks a unit a
// frame and marks the stage, so a later visit finds it sunk.
void func_800290D0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace stage_flags;
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t, const game::GameObject& o) {
        const std::int32_t counter = game::kPlatformBobCounter.load(rdram);
        const float base = game::kPlatformBase.load(rdram);
        switch (o.state()) {
            case 0: {
                const bool sank = (stage_bits(rdram) & kFloatingSank) != 0;
                if (sank) {
                    clear_switch(rdram, game::kPlatformSwitch);
                }
                o.set_state(sank ? 4 : 1);
                break;
            }
            case 1: {
                float height = 0.0f;
                if (!platform_height(rdram, height)) {
                    return;
                }
                o.set_pos(1, height + kFloatHeight);
                game::kPlatformBobCounter.store(rdram, 0);
                game::kPlatformBase.store(rdram, o.pos(1));
                o.set_state(2);
                break;
            }
            case 2: {
                const double angle = recomp::s32_to_f64(counter) * 0.5 * game::kPlatformBobFactor.load(rdram);
                o.set_pos(1, base - kBobDepth * game::sine(rdram, ctx, recomp::f64_to_f32(angle)));
                game::kPlatformBobCounter.store(rdram, counter == kBobPeriod ? 0 : counter + 1);
                if (!switch_on(rdram, game::kPlatformSwitch)) {
                    o.set_state(3);
                }
                break;
            }
            case 3:
                if (switch_on(rdram, game::kPlatformSwitch)) {
                    o.set_state(1);
                    break;
                }
                set_stage_bit(rdram, kFloatingSank);
                game::kPlatformBase.store(rdram, base - 1.0f);
                if (base - 1.0f < o.pos(1)) {
                    o.set_pos(1, o.pos(1) - 1.0f);
                }
                break;
            case 4:
                clear_switch(rdram, game::kPlatformSwitch);
                o.set_state(3);
                break;
            default: break;
        }
    });
}

// Slow rising level: starts at 500 on a stage that saw it rise, then rises a quarter unit a frame
// while its stop switch is off, marking the stage.
void func_800292FC(std::uint8_t* rdram, RegisterContext* ctx) {
    stage_flags::run_level(rdram, ctx, {stage_flags::kFloatingSank, game::kSlowLevelSwitch, 0.25, true}, __func__);
}

// Fast rising level: half a unit a frame while its stop switch is off; a stage whose bit 0x08 is
// set clears the switch first. It marks nothing.
void func_800294B8(std::uint8_t* rdram, RegisterContext* ctx) {
    stage_flags::run_level(rdram, ctx, {stage_flags::kFastLevelDone, game::kFastLevelSwitch, 0.5, false}, __func__);
}

// One-shot slide along z: at its speed along the heading until z reaches its end; an object that
// clears its started word makes it start over.
void func_80027A44(std::uint8_t* rdram, RegisterContext* ctx) {
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t, const game::GameObject& o) {
        const game::SlideWords w(rdram, o.address());
        if (w.started() == 0) {
            o.set_state(0);
        }
        switch (o.state()) {
            case 0: {
                w.set_started(1);
                w.set_done(0);
                const float c = game::cosine(rdram, ctx, game::radians(rdram, o.rotation(1), game::kSlideCosFactors));
                o.set_velocity(2, recomp::s32_to_f32(w.speed()) * c);
                o.set_pos(2, o.pos(2) + o.velocity(2));
                o.set_state(1);
                break;
            }
            case 1:
                o.set_pos(2, o.pos(2) + o.velocity(2));
                if (o.pos(2) >= recomp::s32_to_f32(w.end_z())) {
                    w.set_done(1);
                    o.set_state(2);
                }
                break;
            default: break;
        }
    });
}

// Fade starter: once a fade has finished, ends the video blanking one frame later with a fade in
// of 60 frames and frees itself.
void func_80028A28(std::uint8_t* rdram, RegisterContext* ctx) {
    obj::run_behaviour(rdram, ctx, 0x18, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        const game::ScreenFade fade(rdram, game::kScreenFade);
        switch (o.state()) {
            case 0:
                if (fade.state() == game::ScreenFade::kFinishedCovered) {
                    o.set_vars(0, 1);
                    o.set_state(1);
                }
                break;
            case 1: {
                const auto left = static_cast<std::int32_t>(o.vars(0)) - 1;
                o.set_vars(0, static_cast<std::uint32_t>(left));
                if (left < 0) {
                    recomp::call(rdram, ctx, osViSetBlank_recomp, 0u);
                    fade.set_duration(60);
                    fade.set_direction(game::ScreenFade::kTowardsClear);
                    fade.set_state(game::ScreenFade::kStartRequested);
                    o.set_state(10);
                }
                break;
            }
            case 10: game::free_object(rdram, ctx, slot); break;
            default: break;
        }
    });
}

// Stepping riser: steps its back-and-forth record each frame and rises by the record's position.
void func_80028AFC(std::uint8_t* rdram, RegisterContext* ctx) {
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t, const game::GameObject& o) {
        const game::RiserStepper r(rdram, game::kRiserStepper);
        switch (o.state()) {
            case 0:
                r.set_period(16);
                r.set_countdown(16);
                r.set_acceleration(0.25f);
                r.set_velocity(0.0f);
                r.set_direction(1);
                r.set_position(98);
                o.set_state(10);
                break;
            case 10:
                recomp::call(rdram, ctx, func_80011564, r.period_address(), r.countdown_address(), r.acceleration_address(),
                             r.velocity_address(), r.direction_address(), r.position_address());
                o.set_pos(1, o.pos(1) + recomp::s32_to_f32(r.position()));
                break;
            default: break;
        }
    });
}

// Wandering set-up: fills the shared motion routine's words for a wander in a box, then runs it.
void func_80028C00(std::uint8_t* rdram, RegisterContext* ctx) {
    obj::run_behaviour(rdram, ctx, 0x18, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        const game::ObjectMover m(rdram, o.address());
        switch (o.state()) {
            case 0:
                m.set_mode(0);
                m.set_step(0);
                m.set_point_a(0, 10.0f);
                m.set_point_a(1, 80.0f);
                m.set_point_a(2, 40.0f);
                m.set_point_b(0, 0.0f);
                m.set_point_b(1, 70.0f);
                m.set_point_b(2, 10.0f);
                m.set_speed(1.0f);
                m.set_max_rise(game::kWanderRiseLimits.load(rdram, 0));
                m.set_rise_step(game::kWanderRiseLimits.load(rdram, 1));
                m.set_turn_divisor(100.0f);
                m.set_arrival(50.0f);
                o.set_rotation(0, 0.0f);
                o.set_flags(o.flags() | obj::kAlphaCompare);
                o.set_state(1);
                break;
            case 1: recomp::call(rdram, ctx, func_80021B90, slot); break;
            default: break;
        }
    });
}
