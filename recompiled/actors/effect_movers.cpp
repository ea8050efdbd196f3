// Decorative objects moved or shaped by fixed rules: a spiral winding out from its spawn point, a
// ripple, a wobbling bubble that rises to the surface, a ring of eight circling a centre, a
// spinner, and the keeper that places one object at the centre of up to four others. Behaviour
// callbacks (a0 = slot), game thread only.
#include <cstdint>
#include <string>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;

namespace {
namespace effect_movers {

constexpr std::uint32_t kSpiralSound = 4, kSpiralChannel = 1;
constexpr double kSpiralStartScale = 5.0;
constexpr float kSpiralTurn = 10.0f, kSpiralWidening = 1.0f, kSpiralEnd = 100.0f;
constexpr std::int32_t kRippleFrames = 60;
constexpr double kBubbleRise = 1.5;
constexpr std::uint32_t kRingMembers = 8;
constexpr float kRingStep = 1.0f, kRingRadius = 25.0f, kRingSpacing = 45.0f;
constexpr std::uint8_t kRingColour[4] = {0, 0, 255, 80};
constexpr float kFarCorner = 32768.0f;  // where the centroid's minimum searches start

using game::radians;
using game::times;

// The ring member's colour, turn and place on its circle.
void circle(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    const game::RingMoverWords w(rdram, o.address());
    for (std::uint32_t i = 0; i < 4; i++) o.set_colour(i, kRingColour[i]);
    w.set_angle(game::wrap_angle(rdram, ctx, w.angle() + w.step()));
    o.set_rotation(1, w.angle());
    const float a = radians(rdram, w.angle(), game::kRingMoverRadians);
    o.set_pos(0, w.centre(0) + w.radius() * game::sine(rdram, ctx, a));
    o.set_pos(1, w.centre(1));
    o.set_pos(2, w.centre(2) + w.radius() * game::cosine(rdram, ctx, a));
}

}  // namespace effect_movers
}  // namespace

// Spiral: winds out from its spawn point 10 degrees and a unit a frame, shrinking; freed on its
// 100th frame.
void func_8002F2F0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace effect_movers;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x28);
    if (!o) {
        return;
    }
    const game::SpiralWords w(rdram, o->address());
    if (o->state() == 0) {
        w.set_centre_x(o->pos(0));
        w.set_centre_z(o->pos(2));
        w.set_angle(0.0f);
        w.set_radius(1.0f);
        for (std::uint32_t i = 0; i < 3; i++) o->set_scale(i, times(o->scale(i), kSpiralStartScale));
        game::play_sound(rdram, ctx, kSpiralSound, kSpiralChannel);
        o->set_state(1);
    }
    if (o->state() != 1) {
        return;
    }
    w.set_angle(game::wrap_angle(rdram, ctx, w.angle() + kSpiralTurn));
    w.set_radius(w.radius() + kSpiralWidening);
    const double k = game::kSpiralShrinkFactor.load(rdram);
    for (std::uint32_t i = 0; i < 3; i++) o->set_scale(i, times(o->scale(i), k));
    const float a = radians(rdram, w.angle(), game::kSpiralRadians);
    o->set_pos(0, w.centre_x() + w.radius() * game::sine(rdram, ctx, a));
    o->set_pos(2, w.centre_z() + w.radius() * game::cosine(rdram, ctx, a));
    if (w.radius() > kSpiralEnd) {
        game::free_object(rdram, ctx, slot);
    }
}

// Ripple: spreads for 60 frames, then is freed.
void func_8002FCE8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace effect_movers;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x18);
    if (!o) {
        return;
    }
    const game::TimedWords w(rdram, o->address());
    if (o->state() == 0) {
        w.set_frames_left(kRippleFrames);
        o->set_state(1);
    }
    if (o->state() != 1) {
        return;
    }
    const double across = game::kRippleWidthFactor.load(rdram);
    o->set_scale(0, times(o->scale(0), across));
    o->set_scale(1, times(o->scale(1), across));
    o->set_scale(2, times(o->scale(2), game::kRippleDepthFactor.load(rdram)));
    if (game::actors::count_down(w)) {
        game::free_object(rdram, ctx, slot);
    }
}

// Bubble: rises 1.5 a frame, its width cycling through four factors and its height through two,
// until it passes the surface height.
void func_8002FDAC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace effect_movers;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x18);
    if (!o) {
        return;
    }
    const game::BubbleWords w(rdram, o->address());
    if (o->state() == 0) {
        o->set_state(1);
        w.set_x_phase(0);
        w.set_y_phase(0);
        w.set_spawn_scale_x(o->scale(0));
        w.set_spawn_scale_y(o->scale(1));
    }
    if (o->state() != 1) {
        return;
    }
    // The phases stay inside their tables (the game keeps them there; a word preset by other code
    // cannot lead the reads outside).
    const std::uint32_t x_phase = static_cast<std::uint32_t>(w.x_phase()) & 3, y_phase = static_cast<std::uint32_t>(w.y_phase()) & 1;
    o->set_scale(0, w.spawn_scale_x() * game::kBubbleWidthFactors.load(rdram, x_phase));
    o->set_scale(1, w.spawn_scale_y() * game::kBubbleHeightFactors.load(rdram, y_phase));
    o->set_pos(1, game::plus(o->pos(1), kBubbleRise));
    w.set_x_phase((w.x_phase() + 1) & 3);
    w.set_y_phase((w.y_phase() + 1) & 1);
    if (game::kWaterLevel.load(rdram) < o->pos(1)) {
        game::free_object(rdram, ctx, slot);
    }
}

// Ring: the first member spawns seven more 45 degrees apart; all circle their centre a degree a
// frame, 25 units out, in blue at alpha 80.
void func_8002FEC8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace effect_movers;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x48);
    if (!o) {
        return;
    }
    if (o->state() == 0) {
        const game::RingMoverWords w(rdram, o->address());
        w.set_step(kRingStep);
        w.set_radius(kRingRadius);
        w.set_angle(0.0f);
        for (std::uint32_t i = 0; i < 3; i++) w.set_centre(i, o->pos(i));
        for (std::uint32_t i = 1; i < kRingMembers; i++) {
            const auto member = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kRing, {0.0f, 0.0f, 0.0f});
            if (member == -1 || !obj::is_slot(member)) {
                continue;
            }
            game::set_behaviour(rdram, ctx, member, game::address_of::func_8002FEC8);
            const auto m = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(member));
            m.set_state(1);
            const game::RingMoverWords mw(rdram, m.address());
            mw.set_step(kRingStep);
            mw.set_angle(kRingSpacing * recomp::u32_to_f32(i));
            mw.set_radius(kRingRadius);
            for (std::uint32_t k = 0; k < 3; k++) mw.set_centre(k, o->pos(k));
        }
        o->set_state(1);
    }
    if (o->state() == 1) {
        circle(rdram, ctx, *o);
    }
}

// Spinner: turns a degree a frame.
void func_80030ADC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace effect_movers;
    const auto o = game::actors::behaviour_of(rdram, ctx, __func__).object;
    recomp::Frame frame(ctx, 0x18);
    if (o) {
        o->set_rotation(1, game::wrap_angle(rdram, ctx, o->rotation(1) + 1.0f));
    }
}

// Centroid keeper: puts the object the camera names at the average x and z of the up to four
// objects the camera lists (measured from their smallest x and z); its height stays.
void func_80030B38(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace effect_movers;
    recomp::Frame frame(ctx, 0x10);
    const game::CameraState camera(rdram, game::kCameraState);
    float xs[4], zs[4];
    std::uint32_t count = 0;
    for (std::uint32_t i = 1; i <= 4; i++) {
        const std::int16_t listed = camera.watched_slots(i);
        if (listed < 0) {
            continue;
        }
        if (const auto o = obj::slot_object(rdram, listed, __func__)) {
            xs[count] = o->pos(0);
            zs[count] = o->pos(2);
            count++;
        }
    }
    if (count == 0) {
        return;
    }
    float min_x = kFarCorner, min_z = kFarCorner;
    for (std::uint32_t i = 0; i < count; i++) {
        if (xs[i] < min_x) min_x = xs[i];
        if (zs[i] < min_z) min_z = zs[i];
    }
    float sum_x = 0.0f, sum_z = 0.0f;
    for (std::uint32_t i = 0; i < count; i++) {
        sum_x += xs[i] - min_x;
        sum_z += zs[i] - min_z;
    }
    const std::int16_t named = camera.watched_slots(0);
    if (!obj::is_slot(named)) {
        obj::report_once("centroid keeper: a camera slot outside the 256",
                         "centroid keeper: the camera names object slot " + std::to_string(named) +
                         ", outside the 256 slots; nothing is placed");
        return;
    }
    const auto o = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(named));
    const float n = recomp::u32_to_f32(count);
    o.set_pos(0, min_x + sum_x / n);
    o.set_pos(2, min_z + sum_z / n);
}
