// Particles that live as objects: three sparks of one family that fly off at a random heading and
// cool from white to their own red, a flying puff with a second-order rise, a ring that grows and
// shrinks where it started, a rising puff, a shrinker, a fading riser, a jittering smoke puff, a
// colour keeper and a falling streak. Behaviour callbacks (a0 = slot), game thread only; each
// reads its creator's placement as it finds it on its first frame and frees itself when done (all
// but the colour keeper).
#include <cstdint>
#include <optional>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stage_objects_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;

namespace {
namespace spark_effects {
using game::times;
using game::plus;


// One member of the spark family: its first scale, launch speeds, life, red factor, alpha step
// and alpha base.
struct Spark {
    float scale;
    std::uint32_t scale_constant;  // a game-data float in place of scale when not 0
    float h, v;
    std::int32_t life;
    std::uint32_t red;
    std::int32_t alpha_step, alpha_base;
    bool glow;  // render mode 17 on its first frame
};

constexpr std::int16_t kGlowRenderMode = 17;

void run_spark(std::uint8_t* rdram, RegisterContext* ctx, const Spark& spark, const char* function) {
    obj::run_behaviour(rdram, ctx, 0x28, function, [&](std::int32_t slot, const GameObject& o) {
        const game::SparkWords w(rdram, o.address());
        if (o.state() == 0) {
            const float s = spark.scale_constant != 0 ? recomp::load_f32(rdram, spark.scale_constant) : spark.scale;
            for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, s);
            o.set_rotation(1, game::random_float_below(rdram, ctx, 360));
            game::set_velocity(rdram, ctx, slot, spark.h, spark.v);
            w.set_frames_left(spark.life);
            if (spark.glow) {
                o.set_render_mode(kGlowRenderMode);
            }
            o.set_state(1);
        }
        game::move_by_velocity(rdram, ctx, slot);
        w.set_frames_left(w.frames_left() - 1);
        if (w.frames_left() < 1) {
            game::free_object(rdram, ctx, slot);
            return;
        }
        const std::int32_t k = w.frames_left();
        const double m = recomp::s32_to_f64(32 - k);
        o.set_colour(0, recomp::low_byte(static_cast<std::uint32_t>(recomp::trunc_to_s32(m * recomp::load_f64(rdram, spark.red)) + 10)));
        o.set_colour(1, recomp::low_byte(static_cast<std::uint32_t>(recomp::trunc_to_s32(m + m) + 10)));
        o.set_colour(2, recomp::low_byte(static_cast<std::uint32_t>(recomp::trunc_to_s32(m) + 10)));
        o.set_colour(3, recomp::low_byte(static_cast<std::uint32_t>(spark.alpha_step * k + spark.alpha_base)));
    });
}

// The smoke's random drift: each velocity component in turn plus ((random AND 63) - 32) x k.
void jitter(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, double k) {
    for (std::uint32_t i = 0; i < 3; i++) {
        const double d = (recomp::s32_to_f64(static_cast<std::int32_t>(game::random_number(rdram, ctx) & 63)) - 32.0) * k;
        o.set_velocity(i, plus(o.velocity(i), d));
    }
}

std::uint8_t alpha_less_one(const GameObject& o) {
    const auto alpha = static_cast<std::uint8_t>(o.colour(3) - 1);
    o.set_colour(3, alpha);
    return alpha;
}

}  // namespace spark_effects
}  // namespace

// Small spark: 32 frames, rising fast.
void func_8002B8A8(std::uint8_t* rdram, RegisterContext* ctx) {
    spark_effects::run_spark(rdram, ctx, {0.75f, 0, 0.5f, 10.0f, 32, game::kSmallSparkRed, 4, 32, false}, __func__);
}

// Wide spark: 40 frames, flying out fast and low.
void func_8002BB54(std::uint8_t* rdram, RegisterContext* ctx) {
    spark_effects::run_spark(rdram, ctx, {2.0f, 0, 6.0f, 2.0f, 40, game::kWideSparkRed, 4, 0, false}, __func__);
}

// Glowing spark: 40 frames, in render mode 17.
void func_8002BE04(std::uint8_t* rdram, RegisterContext* ctx) {
    spark_effects::run_spark(rdram, ctx, {0.0f, game::kGlowSparkScale, 4.0f, 6.0f, 40, game::kGlowSparkRed, 6, 0, true},
                             __func__);
}

// Flying puff: eight frames along its heading, then it swells and rises ever faster until small.
void func_8002A4F0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace spark_effects;
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::PuffWords w(rdram, o.address());
        switch (o.state()) {
            case 0:
                o.set_state(1);
                w.set_rise(game::kPuffRiseSpeed.load(rdram));
                w.set_frames_left(8);
                w.set_rise_change(game::kPuffRiseChange.load(rdram));
                o.set_rotation(1, game::wrap_angle(rdram, ctx, o.rotation(1)));
                break;
            case 1:
                w.set_frames_left(w.frames_left() - 1);
                if (w.frames_left() < 1) {
                    o.set_state(2);
                }
                game::set_velocity(rdram, ctx, slot, 0.8f, w.rise());
                game::move_by_velocity(rdram, ctx, slot);
                break;
            case 2: {
                game::set_velocity(rdram, ctx, slot, 0.9f, w.rise());
                game::move_by_velocity(rdram, ctx, slot);
                const double grow = game::kPuffGrowFactor.load(rdram);
                for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, times(o.scale(i), grow));
                w.set_rise_change(plus(w.rise_change(), -game::kPuffChangeStep.load(rdram)));
                w.set_rise(w.rise() + w.rise_change());
                if (recomp::f32_to_f64(o.scale(0)) < game::kPuffEndScale.load(rdram)) {
                    game::free_object(rdram, ctx, slot);
                }
                break;
            }
            default: break;
        }
    });
}

// Growing ring: stays where it started, grows while its growth runs down, then shrinks away.
void func_8002A6A4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace spark_effects;
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::RingWords w(rdram, o.address());
        const auto stay = [&] {
            for (std::uint32_t i = 0; i < 3; i++) o.set_pos(i, w.anchor(i));
        };
        const auto set_width = [&](float x) {
            for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, x);
        };
        switch (o.state()) {
            case 0: {
                o.set_state(1);
                const float start = game::kRingStartScale.load(rdram);
                set_width(start);
                w.set_growth(start);
                for (std::uint32_t i = 0; i < 3; i++) w.set_anchor(i, o.pos(i));
                break;
            }
            case 1:
                stay();
                set_width(o.scale(0) + w.growth());
                w.set_growth(plus(w.growth(), -game::kRingGrowthStep.load(rdram)));
                if (w.growth() < 0.0f) {
                    o.set_state(2);
                }
                break;
            case 2:
                stay();
                set_width(plus(o.scale(0), -game::kRingShrinkStep.load(rdram)));
                if (recomp::f32_to_f64(o.scale(0)) < game::kRingEndScale.load(rdram)) {
                    game::free_object(rdram, ctx, slot);
                }
                break;
            default: break;
        }
    });
}

// Rising puff: 40 frames straight up at a random speed, swelling and fading.
void func_8002C0BC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace spark_effects;
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::ParticleWords w(rdram, o.address());
        if (o.state() == 0) {
            w.set_frames_left(40);
            w.set_scale(game::kRisingPuffScale.load(rdram));
            w.set_rise(game::random_float_below(rdram, ctx, 10));
            game::set_scale(rdram, ctx, slot, w.scale());
            game::set_velocity(rdram, ctx, slot, 0.0f, w.rise());
            o.set_state(1);
        }
        if (o.state() != 1) {
            return;
        }
        game::move_by_velocity(rdram, ctx, slot);
        w.set_frames_left(w.frames_left() - 1);
        if (w.frames_left() < 1) {
            game::free_object(rdram, ctx, slot);
            return;
        }
        w.set_scale(times(w.scale(), game::kRisingPuffGrowth.load(rdram)));
        game::set_scale(rdram, ctx, slot, w.scale());
        o.set_colour(3, recomp::low_byte(static_cast<std::uint32_t>(w.frames_left() * 6)));
    });
}

// Shrinker: shrinks from its first scale while it drifts, until small.
void func_8002C20C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace spark_effects;
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::ShrinkerWords w(rdram, o.address());
        switch (o.state()) {
            case 0:
                o.set_state(1);
                w.set_scale(o.scale(0));
                break;
            case 1:
                w.set_scale(times(w.scale(), game::kShrinkerFactor.load(rdram)));
                if (recomp::f32_to_f64(w.scale()) < game::kShrinkerEndScale.load(rdram)) {
                    game::free_object(rdram, ctx, slot);
                    break;
                }
                game::set_scale(rdram, ctx, slot, w.scale());
                game::move_by_velocity(rdram, ctx, slot);
                break;
            default: break;
        }
    });
}

// Fading riser: rises at a random speed while its alpha falls from 127; gone at 0.
void func_8002C2D0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace spark_effects;
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::RiserWords w(rdram, o.address());
        switch (o.state()) {
            case 0:
                o.set_colour(3, 127);
                w.set_rise(recomp::f64_to_f32(recomp::s32_to_f64(static_cast<std::int32_t>(game::random_number(rdram, ctx) & 63)) *
                                                    game::kFadingRiserStep.load(rdram)));
                o.set_state(1);
                break;
            case 1:
                if (alpha_less_one(o) == 0) {
                    game::free_object(rdram, ctx, slot);
                    break;
                }
                o.set_pos(1, o.pos(1) + w.rise());
                break;
            default: break;
        }
    });
}

// Smoke puff: black, drifting off with a random jitter while it swells, then slowing and fading.
void func_8002C3AC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace spark_effects;
    obj::run_behaviour(rdram, ctx, 0x28, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::ParticleWords w(rdram, o.address());
        switch (o.state()) {
            case 0: {
                const float speed = 1.0f + 0.5f * recomp::u32_to_f32(game::random_number(rdram, ctx) & 3);
                game::set_heading_velocity(rdram, ctx, slot, speed);
                o.set_velocity(1, (recomp::u32_to_f32(game::random_number(rdram, ctx) & 7) - 3.0f) * 0.5f);
                w.set_frames_left(static_cast<std::int32_t>((game::random_number(rdram, ctx) + 10) & 63));
                w.set_scale(game::kSmokeStartScale.load(rdram));
                recomp::call(rdram, ctx, func_80024158, slot, 0u, 0u, 0u, 255u);
                o.set_state(1);
                break;
            }
            case 1:
                w.set_frames_left(w.frames_left() - 1);
                if (w.frames_left() < 1) {
                    o.set_state(2);
                }
                w.set_scale(plus(w.scale(), game::kSmokeGrowth.load(rdram)));
                game::set_scale(rdram, ctx, slot, w.scale());
                jitter(rdram, ctx, o, game::kSmokeJitter.load(rdram));
                game::move_by_velocity(rdram, ctx, slot);
                break;
            case 2: {
                if (alpha_less_one(o) == 0) {
                    game::free_object(rdram, ctx, slot);
                    break;
                }
                const double drag = game::kSmokeDrag.load(rdram);
                for (std::uint32_t i = 0; i < 3; i++) o.set_velocity(i, times(o.velocity(i), drag));
                jitter(rdram, ctx, o, game::kSmokeFadeJitter.load(rdram));
                game::move_by_velocity(rdram, ctx, slot);
                break;
            }
            default: break;
        }
    });
}

// Colour keeper: holds the object's red and green at 0 for as long as it lives.
void func_8002C81C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    if (const auto o = obj::slot_object(rdram, obj::slot_argument(a0), __func__)) {
        o->set_colour(0, 0);
        o->set_colour(1, 0);
    }
}

// Falling streak: a thin blue line that drops 30 units a frame for 20 frames.
void func_8002C844(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace spark_effects;
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::ParticleWords w(rdram, o.address());
        if (o.state() == 0) {
            w.set_frames_left(20);
            o.set_state(1);
            const float width = game::kStreakWidth.load(rdram);
            o.set_scale(0, width);
            o.set_scale(2, width);
            o.set_scale(1, 6.0f);
        } else if (o.state() == 1) {
            w.set_frames_left(w.frames_left() - 1);
            if (w.frames_left() < 1) {
                game::free_object(rdram, ctx, slot);
                return;
            }
        }
        recomp::call(rdram, ctx, func_8002524C, slot, 0.0f, -30.0f, 0.0f);
        game::move_by_velocity(rdram, ctx, slot);
        recomp::call(rdram, ctx, func_80024158, slot, 0u, 64u, 255u, 128u);
    });
}
