// Ambient particles: a spawner that keeps sixteen motes alive in a box around where it started,
// the motes that drift, pulse, fade in, live a while and fade out, and a particle held at an
// offset from the camera eye for a few frames. Both particles take their grey from a scene light
// byte. Behaviour callbacks (a0 = slot), game thread only; a spawner and its motes share only the
// spawner's place words.
#include <cstdint>
#include <string>

#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stage_objects_records.hpp"
#include "shared/angles.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;

namespace {
namespace drifting_motes {

constexpr std::uint32_t kBoxWidth = 650, kBoxHeight = 300;
constexpr float kBoxHalfHeight = 150.0f;
constexpr std::uint32_t kPlaces = game::MoteSpawner::kPlacesCount;
constexpr std::int32_t kFadeInAge = 128, kHoldAge = 256;
constexpr float kFullAlpha = 128.0f;
constexpr std::uint32_t kLightByte = 3;  // the second light's red of the scene light colours

// The particles' grey: halfway from 100 towards the scene light byte.
void set_grey(std::uint8_t* rdram, const GameObject& o) {
    const std::int32_t light = game::kLightColourTriples.load(rdram, kLightByte);
    const auto g = recomp::low_byte(static_cast<std::uint32_t>(100 - (100 - light) / 2));
    for (std::uint32_t i = 0; i < 3; i++) o.set_colour(i, g);
}

// A mote that ends gives its place back to its spawner (a spawner slot or place outside the
// spawner's words is reported once and left alone).
void free_place(std::uint8_t* rdram, const game::MoteWords& w) {
    const std::int32_t place = w.place() - game::MoteSpawner::kFirstPlace;
    if (!obj::is_slot(w.spawner()) || place < 0 || place >= static_cast<std::int32_t>(kPlaces)) {
        obj::report_once("func_8002B3A8: a mote's spawner or place outside its tables",
                         "func_8002B3A8: a mote names spawner " + std::to_string(w.spawner()) + " place " +
                         std::to_string(w.place()) + "; no place is given back");
        return;
    }
    game::MoteSpawner(rdram, obj::slot_address(w.spawner())).set_places(static_cast<std::uint32_t>(place), 0);
}

}  // namespace drifting_motes
}  // namespace

// Mote spawner: fills each empty place of its sixteen with a new mote somewhere in its box.
void func_8002B04C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace drifting_motes;
    obj::run_behaviour(rdram, ctx, 0x50, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::MoteSpawner w(rdram, o.address());
        if (o.state() == 0) {
            w.set_started(0);
            for (std::uint32_t i = 0; i < 3; i++) w.set_centre(i, o.pos(i));
            for (std::uint32_t k = 0; k < kPlaces; k++) w.set_places(k, 0);
            o.set_state(1);
            return;
        }
        if (o.state() != 1) {
            return;
        }
        const float half_width = game::kMoteBoxHalfWidth.load(rdram);
        for (std::uint32_t k = 0; k < kPlaces; k++) {
            if (w.places(k) != 0) {
                continue;
            }
            const float x = game::random_float_below(rdram, ctx, kBoxWidth) + w.centre(0) - half_width;
            const float y = game::random_float_below(rdram, ctx, kBoxHeight) + w.centre(1) - kBoxHalfHeight;
            const float z = game::random_float_below(rdram, ctx, kBoxWidth) + w.centre(2) - half_width;
            const auto mote_slot =
                game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kDust, {x, y, z});
            if (mote_slot == -1 || !obj::is_slot(mote_slot)) {
                continue;
            }
            const GameObject mote = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(mote_slot));
            const game::MoteWords m(rdram, mote.address());
            mote.set_group(o.group());
            for (std::uint32_t i = 0; i < 3; i++) {
                mote.set_velocity(i, recomp::f64_to_f32(recomp::u32_to_f64(game::random_below(rdram, ctx, 99)) / 100.0));
            }
            m.set_place(static_cast<std::int32_t>(k) + game::MoteSpawner::kFirstPlace);
            m.set_spawner(slot);
            m.set_extra_life(static_cast<std::int32_t>(game::random_number(rdram, ctx) & 511));
            w.set_places(k, mote_slot);
        }
    });
}

// Mote: drifts and pulses in size; fades in over 127 frames, holds, fades out and gives its
// place back.
void func_8002B3A8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace drifting_motes;
    obj::run_behaviour(rdram, ctx, 0x28, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::MoteWords w(rdram, o.address());
        if (o.state() == 0) {
            w.set_pulse(recomp::u32_to_f32(game::random_number(rdram, ctx) & 0x168));
            w.set_age(0);
            w.set_visibility(0.0f);
            o.set_state(1);
            o.set_camera_distance(game::kMoteCameraDistance.load(rdram));
        } else if (o.state() == 1) {
            const float pulse = game::angles::wrap_degrees(w.pulse() + 1.0f);
            w.set_pulse(pulse);
            const float radians = game::times(pulse, game::kMotePulseRadians.load(rdram));
            const float s = game::sine(rdram, ctx, radians);
            if (const auto entry = obj::object_entry(rdram, o, 0)) {
                const float size =
                    game::times_plus(s, game::kMotePulseAmplitude.load(rdram), 1.0);
                for (std::uint32_t i = 0; i < 3; i++) entry->set_part_scale(i, size);
            }
        }
        float limit = kFullAlpha;
        if (o.camera_distance() > game::kMoteFadeStart.load(rdram)) {
            limit = game::kMoteFadeEnd.load(rdram) - o.camera_distance();
            if (limit < 0.0f) limit = 0.0f;
        }
        if (w.visibility() < limit) limit = w.visibility();
        o.set_colour(3, recomp::low_byte(static_cast<std::uint32_t>(recomp::trunc_to_s32(limit))));

        w.set_age(w.age() + 1);
        if (w.age() < kFadeInAge) {
            w.set_visibility(w.visibility() + 1.0f);
        } else if (w.age() > w.extra_life() + kHoldAge) {
            w.set_visibility(w.visibility() - 1.0f);
        }
        if (w.visibility() < 1.0f) {
            game::free_object(rdram, ctx, slot);
            free_place(rdram, w);
            return;
        }
        game::move_by_velocity(rdram, ctx, slot);
        set_grey(rdram, o);
    });
}

// Camera-bound particle: kept at its offset from the camera eye for nine frames, seen only in a
// band of eye heights.
void func_8002B6D4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace drifting_motes;
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::EyeParticleWords w(rdram, o.address());
        if (o.state() == 0) {
            w.set_age(0);
            w.set_lifetime(8);
            o.set_state(1);
        }
        const game::CameraState camera(rdram, game::kCameraState);
        const float e = camera.eye(1);
        float alpha = 0.0f;
        if (e > game::kEyeParticleHeights.load(rdram, 0)) {
            const float a = e > -40.0f ? 104.0f - e : 64.0f - (game::kEyeParticleHeights.load(rdram, 1) - e);
            alpha = 4.0f * a;
            if (alpha < 0.0f) alpha = 0.0f;
            if (alpha > 255.0f) alpha = 255.0f;
        }
        o.set_colour(3, recomp::low_byte(static_cast<std::uint32_t>(recomp::trunc_to_s32(alpha))));
        w.set_age(w.age() + 1);
        if (w.age() > w.lifetime()) {
            game::free_object(rdram, ctx, slot);
            return;
        }
        for (std::uint32_t i = 0; i < 3; i++) o.set_pos(i, camera.eye(i) + w.offset(i));
        set_grey(rdram, o);
    });
}
