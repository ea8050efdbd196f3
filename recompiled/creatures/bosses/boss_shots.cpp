// The bosses' shots: the flying boss's spark spinner, which drifts along its heading at a height
// the boss gives it, shrinking and throwing out a spinning three-armed spiral of sparks, and the
// homing shot of both the flying and the arena boss, which steers toward the current character
// and leaves one spark a frame. Behaviour callbacks (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace boss_shots {

namespace bs = game::boss_steps;
using game::GameObject;

constexpr std::int32_t kStart = 0, kFlying = 1;
constexpr float kSpiralStep = 10.0f;
constexpr float kSparkSpeed = 6.0f;

// One trail spark at the shot's place, flying out along `heading` at `speed`, as big as the shot;
// its slot, or -1.
std::int32_t trail_spark(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, float heading, float scale,
                         float speed, const char* function) {
    const std::int32_t last_spark = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kGlowShot, {o.pos(0), o.pos(1), o.pos(2), 0.0f, heading});
    if (const auto spark = game::found_object(rdram, last_spark, function)) {
        game::set_behaviour(rdram, ctx, last_spark, game::address_of::func_8002C20C);
        game::set_scale(rdram, ctx, last_spark, scale);
        game::set_heading_velocity(rdram, ctx, last_spark, speed);
    }
    return last_spark;
}

void spin(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    const game::SparkSpinner w(rdram, o.address());
    w.set_scale(game::times(w.scale(), game::kSpinnerShrink.load(rdram)));
    game::set_scale(rdram, ctx, slot, w.scale());
    if (bs::below(w.scale(), game::kSpinnerSmallestScale.load(rdram))) {
        game::free_object(rdram, ctx, slot);
        return;
    }
    w.set_spiral_angle(bs::wrap_degrees(w.spiral_angle() + kSpiralStep));
    const float drift =
        recomp::f64_to_f32((game::kSpinnerSpeedBase.load(rdram) - recomp::f32_to_f64(w.scale())) * 10.0);
    game::set_velocity(rdram, ctx, slot, drift, 0.0f);
    bs::climb_toward(rdram, ctx, o, w.hold_height(), 4.0f, 0.3f);
    bs::stage_test(rdram, ctx, o);
    if (bs::met_stage(rdram)) {
        game::free_object(rdram, ctx, slot);  // the rest of the frame still runs on the freed slot
    }
    game::move_by_velocity(rdram, ctx, slot);
    for (std::uint32_t i = 0; i < 3; i++) {
        w.set_last_spark(trail_spark(rdram, ctx, o, recomp::u32_to_f32(120 * i) + w.spiral_angle(), w.scale(), kSparkSpeed, "func_80054070"));
    }
}

void home(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    const game::BossHomingShot w(rdram, o.address());
    const auto record = game::CharacterRecord::element(rdram, game::kCharacterRecords, bs::play(rdram).current_character() & 3);
    const auto player = game::found_object(rdram, record.object_slot(), "func_800543A4");
    if (!player) {
        return;
    }
    bs::steer_toward(rdram, ctx, o, *player, 0.15f, 30.0f);
    bs::clamp_velocity(rdram, ctx, o, 5.0f, 3.0f, 5.0f);
    w.set_scale(game::times(w.scale(), game::kHomingShotShrink.load(rdram)));
    game::set_scale(rdram, ctx, slot, w.scale());
    if (bs::below(w.scale(), game::kHomingShotSmallestScale.load(rdram))) {
        game::free_object(rdram, ctx, slot);
        return;
    }
    bs::stage_test(rdram, ctx, o);
    if (bs::met_stage(rdram) || bs::first_contact(rdram, slot) != -1) {
        game::free_object(rdram, ctx, slot);  // the rest of the frame still runs on the freed slot
    }
    game::move_by_velocity(rdram, ctx, slot);
    w.set_last_spark(trail_spark(rdram, ctx, o, 0.0f, w.scale(), 0.0f, "func_800543A4"));
}

}  // namespace boss_shots
}  // namespace

// The spark spinner: shrinks every frame, drifts faster as it shrinks, holds its height and
// throws out three sparks a frame; vanishes when small enough or on the stage.
void func_80054070(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace boss_shots;
    game::objects::run_behaviour(rdram, ctx, 0x50, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::SparkSpinner w(rdram, o.address());
        if (o.state() == kStart) {
            w.set_scale(game::kSpinnerStartScale.load(rdram));
            w.set_spiral_angle(0.0f);
            game::set_scale(rdram, ctx, slot, w.scale());
            o.set_state(kFlying);
        } else if (o.state() == kFlying) {
            spin(rdram, ctx, slot, o);
        }
    });
}

// The homing shot: steers toward a point 30 above the current character, shrinks and leaves a
// standing spark a frame; vanishes when small enough, on the stage or on touching an object.
void func_800543A4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace boss_shots;
    game::objects::run_behaviour(rdram, ctx, 0x48, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::BossHomingShot w(rdram, o.address());
        if (o.state() == kStart) {
            w.set_scale(game::kHomingShotStartScale.load(rdram));
            game::set_scale(rdram, ctx, slot, w.scale());
            o.set_state(kFlying);
        } else if (o.state() == kFlying) {
            home(rdram, ctx, slot, o);
        }
    });
}
