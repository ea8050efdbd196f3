// Shots through the stage: the two straight shots (aimed at the current character's height by a
// probe on their first frame, ended by touch, stage or time), the bursting shot that arcs under
// gravity with a companion and bursts into a growing blast, the blast, and the blast's draw hook.
// Behaviour callbacks (a0 = slot) on the game thread; the draw hook inside the object display
// pass of the same thread.
#include <cstdint>
#include <string>

#include "objects/draw_entries.hpp"
#include "objects/object_list.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/gbi.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::CollisionResult;
using game::GameObject;

namespace {
namespace shots {

constexpr std::int32_t kStraightFrames = 90;
constexpr std::int32_t kBurstFrames = 60;
constexpr float kBlastFrames = 60.0f;
constexpr std::int32_t kShotDamage = 10, kBlastDamage = 1;
constexpr std::uint32_t kShotImmunity = 0x2, kBlastImmunity = 0x8;
constexpr std::uint16_t kStruckByShot = 0x04;  // the collision body's flag a shot sets
constexpr float kBurstSpeed = 8.0f;
constexpr std::uint16_t kSphere = 2;
constexpr float kBlastRadius = 180.0f;
constexpr std::uint16_t kBlastList = 4;
constexpr std::uint16_t kBlastModel = 6;
constexpr std::uint32_t kBurstChannel = 1;
constexpr std::uint32_t kOpaqueYellow = game::gbi::rgba(0xFF, 0xFF, 0x00, 0xFF);

CollisionResult result(std::uint8_t* rdram) { return CollisionResult(rdram, game::kCollisionResult); }
std::uint32_t stage(std::uint8_t* rdram) { return game::PlayState(rdram, game::kPlayState).stage(); }

void sweep(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    recomp::call(rdram, ctx, func_80019F78, game::kCollisionResult.address, stage(rdram), o.pos(0), o.pos(1), o.pos(2),
                 o.velocity(0), o.velocity(1), o.velocity(2));
}

// The collision body the last test met is marked as struck by a shot (a body past the stage's
// parts is reported once and not marked).
void mark_struck(std::uint8_t* rdram, const char* function) {
    const std::uint16_t body = result(rdram).last_placement();
    if (body >= game::kAreaOrder.count()) {
        obj::report_once(std::string(function) + ": a collision body past the stage's parts",
                         std::string(function) + ": a shot met collision body " + std::to_string(body) +
                         ", past the stage's parts; nothing is marked");
        return;
    }
    const auto part = game::AreaState::element(rdram, game::kAreaStates, body);
    part.set_flags(static_cast<std::uint16_t>(part.flags() | kStruckByShot));
}

void damage(std::uint8_t* rdram, RegisterContext* ctx, std::int16_t target, std::int32_t amount, std::uint32_t mask) {
    recomp::call(rdram, ctx, func_80030D0C, std::int32_t{target}, amount, mask);
}

// The straight shot's aim: a probe down the current character's height difference from a point
// two frames ahead; where it meets the stage, the shot climbs or falls half the way to the
// character's height each frame.
void aim(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const char* function) {
    const auto character = game::actors::current_character(rdram, function);
    if (!character) {
        return;
    }
    const float d = character->pos(1) - o.pos(1);
    recomp::call(rdram, ctx, func_80016EB8, game::kCollisionResult.address, stage(rdram), o.pos(0) + 2.0f * o.velocity(0),
                 o.pos(1) - 6.0f * d, o.pos(2) + 2.0f * o.velocity(2), 0.0f, recomp::f64_to_f32(7.5 * recomp::f32_to_f64(d)),
                 0.0f);
    if (result(rdram).hits() != 0) {
        o.set_velocity(1, recomp::f64_to_f32(0.5 * recomp::f32_to_f64(result(rdram).position(1) - character->pos(1))));
    }
}

void run_straight_shot(std::uint8_t* rdram, RegisterContext* ctx, float speed, const char* function) {
    obj::run_behaviour(rdram, ctx, 0x40, function, [&](std::int32_t slot, const GameObject& o) {
        const game::ShotWords w(rdram, o.address());
        if (o.state() == 0) {
            game::set_velocity(rdram, ctx, slot, speed, 0.0f);
            o.set_state(1);
            w.set_frames_left(kStraightFrames);
            aim(rdram, ctx, o, function);
        } else if (o.state() == 1) {
            w.set_frames_left(w.frames_left() - 1);
            if (w.frames_left() == 0) {
                game::set_behaviour(rdram, ctx, slot, game::address_of::func_8002CDE0);
            } else if (game::actors::touching(rdram, slot) != -1) {
                game::set_behaviour(rdram, ctx, slot, game::address_of::func_8002CDE0);
            } else {
                bool struck = false;
                if (game::PlayState(rdram, game::kPlayState).shots_meet_stage() != 0) {
                    sweep(rdram, ctx, o);
                    struck = result(rdram).hits() != 0;
                }
                if (struck) {
                    mark_struck(rdram, function);
                    game::set_behaviour(rdram, ctx, slot, game::address_of::func_8002CDE0);
                } else {
                    game::move_by_velocity(rdram, ctx, slot);
                }
            }
        }
        const std::int16_t target = game::actors::touching(rdram, slot);
        if (target != -1) {
            damage(rdram, ctx, target, kShotDamage, kShotImmunity);
            game::free_object(rdram, ctx, slot);
        }
    });
}

// The burst: the shot becomes a blast sphere of radius 180 with its own look, and its companion
// goes.
void burst(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, bool met_stage,
           const char* function) {
    if (met_stage) {
        mark_struck(rdram, function);
    }
    const float scale = game::kBlastStartScale.load(rdram);
    for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, scale);
    const game::ShotWords w(rdram, o.address());
    w.set_blast_frames(kBlastFrames);
    game::play_sound(rdram, ctx, std::int32_t{game::kBurstSound.load(rdram)}, kBurstChannel);
    game::set_behaviour(rdram, ctx, slot, game::address_of::func_8002E4F8);
    if (const auto entry = obj::object_entry(rdram, o, 0)) {
        entry->set_contact_shape(kSphere);
        entry->set_contact_size(0, kBlastRadius);
        entry->set_display_list(kBlastList);
    }
    o.set_model_number(kBlastModel);
    o.set_draw_hook(game::address_of::func_80030CC4);
    game::free_object(rdram, ctx, w.companion());
}

}  // namespace shots
}  // namespace

// Straight shot at speed 9.0.
void func_8002DB90(std::uint8_t* rdram, RegisterContext* ctx) { shots::run_straight_shot(rdram, ctx, 9.0f, __func__); }

// Straight shot at speed 8.5.
void func_8002DEF0(std::uint8_t* rdram, RegisterContext* ctx) { shots::run_straight_shot(rdram, ctx, 8.5f, __func__); }

// Bursting shot: flies along its heading and falls, carrying its companion, until it meets the
// stage, touches an object or its 60 frames run out, and then bursts.
void func_8002E250(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace shots;
    obj::run_behaviour(rdram, ctx, 0x48, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::ShotWords w(rdram, o.address());
        if (o.state() == 0) {
            w.set_frames_left(kBurstFrames);
            const float angle = game::radians(rdram, o.rotation(1), game::kBurstShotAngleFactors);
            o.set_velocity(0, kBurstSpeed * game::sine(rdram, ctx, angle));
            o.set_velocity(2, kBurstSpeed * game::cosine(rdram, ctx, angle));
            o.set_state(1);
        }
        if (o.state() != 1) {
            return;
        }
        const std::int16_t target = game::actors::touching(rdram, slot);
        sweep(rdram, ctx, o);
        const bool met_stage = result(rdram).hits() != 0;
        if (!met_stage) {
            w.set_frames_left(w.frames_left() - 1);
            if (w.frames_left() != 0 && target == -1) {
                for (std::uint32_t i = 0; i < 3; i++) o.set_pos(i, result(rdram).position(i));
                if (const auto companion = obj::slot_object(rdram, w.companion(), "func_8002E250")) {
                    for (std::uint32_t i = 0; i < 3; i++) companion->set_pos(i, o.pos(i));
                }
                const double fall = recomp::f32_to_f64(game::kGravity.load(rdram)) *
                                    game::kBurstShotFallFactor.load(rdram);
                o.set_velocity(1, game::minus(o.velocity(1), fall));
                return;
            }
        }
        burst(rdram, ctx, slot, o, met_stage, "func_8002E250");
    });
}

// Blast: grows for 60 frames, damaging what touches it by 1 a frame, then goes.
void func_8002E4F8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace shots;
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t slot, const GameObject& o) {
        if (o.state() == 0) {
            const double growth = game::kBlastGrowth.load(rdram);
            for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, game::times(o.scale(i), growth));
            const game::ShotWords w(rdram, o.address());
            w.set_blast_frames(w.blast_frames() - 1.0f);
            if (w.blast_frames() == 0.0f) {
                game::free_object(rdram, ctx, slot);
            }
        }
        const std::int16_t target = game::actors::touching(rdram, slot);
        if (target != -1) {
            damage(rdram, ctx, target, kBlastDamage, kBlastImmunity);
        }
    });
}

// Draw hook of the blast: texel colour times a yellow primitive colour, texel alpha.
void func_80030CC4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace shots;
    const auto [a0, cursor] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    (void)a0;
    game::object_list::append(rdram, cursor, game::gbi::kCombineTexelTimesPrimitive);
    game::object_list::append(rdram, cursor, game::gbi::kPrimColour, kOpaqueYellow);
}
