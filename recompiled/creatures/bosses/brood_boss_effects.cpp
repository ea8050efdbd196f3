// The small effects the brood boss scatters: the sparks of its summon, the smoke puffs of its
// dissolve, the debris that rains from the ceiling after its defeat and the glow sphere of its
// defeat. Behaviour callbacks (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace {
namespace brood_effects {

namespace bs = game::boss_steps;
namespace obj = game::objects;
using game::BroodEffect;
using game::GameObject;

constexpr std::uint32_t kChannel = 3;

// The frame every effect opens: its slot, object and words.
struct Effect {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject o;
    BroodEffect w;

    std::int32_t state() const { return o.state(); }
    void go(std::int32_t s) const { o.set_state(s); }
    bool has_model() const { return o.first_entry() != GameObject::kNoEntries; }
    bool run_out() const {
        w.set_countdown(w.countdown() - 1);
        return w.countdown() <= 0;
    }
};

template <typename Body>
void run_effect(std::uint8_t* rdram, RegisterContext* ctx, const char* function, Body&& body) {
    obj::run_behaviour(rdram, ctx, 0x30, function, [&](std::int32_t slot, const GameObject& o) {
        body(Effect{rdram, ctx, slot, o, BroodEffect(rdram, o.address())});
    });
}

// ---- the spark

// Thrown out within 25 degrees of its facing, at 13 or a little more, mostly downward.
void spark_set_up(const Effect& e) {
    if (!e.has_model()) {
        game::free_object(e.rdram, e.ctx, e.slot);
        return;
    }
    const GameObject& o = e.o;
    o.set_rotation(1, o.rotation(1) + (game::random_float_below(e.rdram, e.ctx, 50) - 25.0f));
    const float speed = recomp::f64_to_f32(13.0 + recomp::f32_to_f64(game::random_float_below(e.rdram, e.ctx, 300)) *
                                                      game::kSparkSpeedFactor.load(e.rdram));
    game::set_heading_velocity(e.rdram, e.ctx, e.slot, speed);
    o.set_velocity(1, game::times(game::random_float_below(e.rdram, e.ctx, 140) - 100.0f, game::kSparkClimbFactor.load(e.rdram)));
    if (const auto part = obj::object_entry(e.rdram, o, 0)) {
        part->set_contact_shape(2);
        part->set_contact_size(0, 30.0f);
    }
    e.go(1);
}

// Fades by 10 a frame as it flies straight; freed once too faint.
void spark_flight(const Effect& e) {
    const GameObject& o = e.o;
    if (o.colour(3) < 11) {
        game::free_object(e.rdram, e.ctx, e.slot);
    } else {
        o.set_colour(3, static_cast<std::uint8_t>(o.colour(3) - 10));
    }
    game::move_by_velocity(e.rdram, e.ctx, e.slot);
}

// ---- the glow sphere

void glow_grow(const Effect& e, std::uint32_t step) {
    e.w.set_glow_scale(game::plus(e.w.glow_scale(), recomp::load_f64(e.rdram, step)));
    game::set_scale(e.rdram, e.ctx, e.slot, e.w.glow_scale());
}

void glow_set_up(const Effect& e) {
    if (!e.has_model()) {
        game::free_object(e.rdram, e.ctx, e.slot);
        return;
    }
    e.w.set_contact_bits(6);
    if (const auto part = obj::object_entry(e.rdram, e.o, 0)) {
        part->set_display_list(4);
    }
    e.w.set_countdown(120);
    e.w.set_glow_scale(game::kGlowStartScale.load(e.rdram));
    game::set_scale(e.rdram, e.ctx, e.slot, e.w.glow_scale());
    e.go(1);
}

// 120 frames of growth with a hum every fifth frame, then a slower growth without end.
void glow_rise(const Effect& e) {
    if (e.run_out()) {
        game::play_sound(e.rdram, e.ctx, 28, kChannel);
        e.w.set_countdown(30);
        e.go(2);
    }
    if (e.w.countdown() % 5 == 0) {
        game::play_sound(e.rdram, e.ctx, 30, kChannel);
    }
    glow_grow(e, game::kGlowGrowth);
}

void glow_hold(const Effect& e) {
    if (e.run_out()) {
        e.w.set_countdown(30);
    }
    glow_grow(e, game::kGlowLateGrowth);
}

}  // namespace brood_effects
}  // namespace

// A spark of the brood boss's summon: set-up, then a straight, fading flight.
void func_80059B1C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace brood_effects;
    run_effect(rdram, ctx, __func__, [](const Effect& e) {
        switch (e.state()) {
            case 0: spark_set_up(e); break;
            case 1: spark_flight(e); break;
            default: break;
        }
    });
}

// A smoke puff of the brood boss's dissolve (and of another behaviour): rises 30 a frame for 30
// frames at scale 4.
void func_80059D3C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace brood_effects;
    run_effect(rdram, ctx, __func__, [](const Effect& e) {
        switch (e.state()) {
            case 0:
                e.w.set_countdown(30);
                game::set_scale(e.rdram, e.ctx, e.slot, 4.0f);
                e.go(1);
                break;
            case 1:
                if (e.run_out()) {
                    game::free_object(e.rdram, e.ctx, e.slot);
                }
                e.o.set_pos(1, e.o.pos(1) + 30.0f);
                break;
            default: break;
        }
    });
}

// A piece of ceiling debris after the brood boss's defeat: falls 3.0 a frame, jittering around its
// column, and is freed below 450.
void func_80059DE0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace brood_effects;
    run_effect(rdram, ctx, __func__, [](const Effect& e) {
        const GameObject& o = e.o;
        switch (e.state()) {
            case 0:
                game::set_scale(e.rdram, e.ctx, e.slot, 0.5f);
                e.w.set_column(0, o.pos(0));
                e.w.set_column(1, o.pos(2));
                e.go(1);
                break;
            case 1: {
                if (o.pos(1) < 450.0f) {
                    game::free_object(e.rdram, e.ctx, e.slot);
                }
                o.set_pos(1, o.pos(1) - 3.0f);
                const std::uint32_t r1 = game::random_number(e.rdram, e.ctx);
                o.set_pos(0, e.w.column(0) + recomp::u32_to_f32(r1 & 3) - 2.0f);
                const std::uint32_t r2 = game::random_number(e.rdram, e.ctx);
                o.set_pos(2, e.w.column(1) + recomp::u32_to_f32(r2 & 3) - 2.0f);
                break;
            }
            default: break;
        }
    });
}

// The glow sphere of the brood boss's defeat: grows without end until something sets state 3.
void func_8005A5F4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace brood_effects;
    run_effect(rdram, ctx, __func__, [](const Effect& e) {
        switch (e.state()) {
            case 0: glow_set_up(e); break;
            case 1: glow_rise(e); break;
            case 2: glow_hold(e); break;
            case 3: game::free_object(e.rdram, e.ctx, e.slot); break;
            default: break;
        }
    });
}
