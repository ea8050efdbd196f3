// The final boss's sweeping twin beams: the part shrinks beside the boss, measures how far away the
// current character is, and then drives two vertical lightning beams that stand on the ground at
// that distance and sweep around the part in opposite directions, 20 degrees at a time; each beam
// carries a yellow light and leaves a rising puff at every step. Behaviour callbacks (a0 = slot),
// game thread only.
#include <cstdint>

#include "creatures/final_boss/part_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace twin_beams {

namespace fp = game::final_boss_parts;
namespace bs = game::boss_steps;
namespace cr = game::behaviours;
using game::GameObject;

constexpr std::int32_t kCharging = 1, kSweeping = 2;
constexpr std::int32_t kPuffRising = 1;

constexpr std::int32_t kFirstStep = 16, kStepFrames = 8, kSteps = 8;
constexpr float kStartA = 290.0f, kStartB = 250.0f, kSweepStep = 20.0f;
constexpr float kBeamTop = 400.0f;
constexpr std::uint32_t kPuffFirstFrame = 39;
constexpr std::int32_t kPuffLastStep = 3;

// Words the sweep writes at its start and never reads.
constexpr float kUnreadHeight = -49.0f;
constexpr std::int32_t kUnreadWord = 10;
constexpr std::int32_t kUnreadColour[3] = {230, 230, 64};

struct Beams {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject o;
    game::BossPartOrders orders;
    game::TwinBeams w;

    void charge() const {
        if (!fp::charge(rdram, ctx, slot, o, orders, game::kBeamPartShrink, game::kBeamPartLaunchScale, 80.0f, 90.0f,
                        "func_80062610")) {
            return;
        }
        w.set_unknown_0xBC(kUnreadWord);
        for (std::uint32_t i = 0; i < 3; i++) {
            w.set_unknown_colour(i, kUnreadColour[i]);
        }
        w.set_unknown_0xB8(kUnreadHeight);
        // The distance to the character (0.0 when its slot is not in use, or its record names none).
        const auto p = cr::player(rdram, "func_80062610");
        w.set_distance(p ? game::distance_between(rdram, ctx, slot, p->slot) : 0.0f);
        w.set_angle(0, cr::wrap_degrees(o.rotation(1) + kStartA));
        w.set_angle(1, cr::wrap_degrees(o.rotation(1) + kStartB));
        w.set_step_frames(kFirstStep);
        w.set_steps_left(kSteps);
        o.set_state(kSweeping);
    }

    // Beam `beam`'s ground point at its angle, its bolt up to 400 and its light (record beam + 1).
    void draw(std::uint32_t beam, std::uint32_t factors) const {
        const float a = w.angle(beam), d = w.distance();
        w.set_ground(0, o.pos(0) + d * game::cosine(rdram, ctx, game::radians(rdram, a, factors)));
        w.set_ground(1, fp::kGround);
        w.set_ground(2, o.pos(2) + d * game::sine(rdram, ctx, game::radians(rdram, a, factors + 16)));
        fp::bolt(rdram, ctx, {w.ground(0), fp::kGround, w.ground(2)}, {w.ground(0), kBeamTop, w.ground(2)}, 20, 0xFFFFFFFF,
                 0xFFFF80FF, 0xFFFF00FF);
        const auto light = static_cast<std::int32_t>(beam + 1);
        fp::light(rdram, ctx, light, w.ground(0), w.ground(1), w.ground(2), 230.0f, 230.0f, 64.0f);
        game::GameLight::element(rdram, game::kLightRecords, beam + 1).set_target_brightness(0.0f);
    }

    // A rising puff where the beam stands, with its sound on `channel`.
    void puff(std::uint32_t channel) const {
        if (const auto p = game::spawn(rdram, ctx, "func_80062610", game::kinds::kShots, game::types::kExplosion, {w.ground(0), w.ground(1), w.ground(2)})) {
            fp::mark(p->object, game::objects::kNeverCulled);
            game::set_behaviour(rdram, ctx, p->slot, game::address_of::func_8006009C);
            game::play_sound(rdram, ctx, 35, channel);
        }
    }

    void sweep() const {
        w.set_step_frames(w.step_frames() - 1);
        if (w.step_frames() <= 0) {
            w.set_steps_left(w.steps_left() - 1);
            if (w.steps_left() <= 0) {
                game::free_object(rdram, ctx, slot);
                return;
            }
        }
        draw(0, game::kBeamARadians);
        if (w.step_frames() <= 0) {
            puff(2);
        }
        draw(1, game::kBeamBRadians);
        if (w.step_frames() > 0) {
            return;
        }
        puff(3);
        w.set_angle(0, cr::wrap_degrees(w.angle(0) + kSweepStep));
        w.set_angle(1, cr::wrap_degrees(w.angle(1) - kSweepStep));
        w.set_step_frames(kStepFrames);
    }
};

}  // namespace twin_beams
}  // namespace

// The beam part: charges beside the boss, then sweeps its two beams around itself for 71 frames.
void func_80062610(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace twin_beams;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const Beams b{rdram, ctx, slot, o, game::BossPartOrders(rdram, o.address()), game::TwinBeams(rdram, o.address())};
        switch (o.state()) {
            case fp::kSetUp:
                o.set_state(kCharging);
                break;
            case kCharging:
                b.charge();
                break;
            case kSweeping:
                b.sweep();
                break;
            default:
                break;
        }
    });
}

// A beam puff: rises at 4 a frame, showing frame 39 for two frames and 40 to 42 for one each.
void func_8006009C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace twin_beams;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::BeamPuff w(rdram, o.address());
        switch (o.state()) {
            case fp::kSetUp:
                game::set_velocity(rdram, ctx, slot, 0.0f, 4.0f);
                game::set_scale(rdram, ctx, slot, 1.5f);
                w.set_countdown(3);
                w.set_step(0);
                o.set_state(kPuffRising);
                break;
            case kPuffRising:
                w.set_countdown(w.countdown() - 1);
                if (w.countdown() <= 0) {
                    w.set_step(w.step() + 1);
                    if (w.step() > kPuffLastStep) {
                        game::free_object(rdram, ctx, slot);
                        return;
                    }
                }
                fp::part_frame(rdram, ctx, slot, kPuffFirstFrame + static_cast<std::uint32_t>(w.step()));
                game::move_by_velocity(rdram, ctx, slot);
                break;
            default:
                break;
        }
    });
}
