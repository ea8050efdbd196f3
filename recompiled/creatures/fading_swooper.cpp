// The fading swooper: after a placed delay it fades in, glides straight on, turns toward the
// current character while its glide slows, homes in on the character for 300 frames, then fades
// out and frees itself, spinning model part 2 all the while. Behaviour callbacks (a0 = slot),
// game thread only.
#include <cstdint>
#include <optional>

#include "creatures/creature_moves.hpp"
#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;
using game::SwooperWords;

namespace {
namespace fading_swooper {

using namespace game::actors::creatures;
using game::times;

constexpr std::int32_t kFadeStep = 8, kOpaque = 255;
constexpr std::int32_t kTurnFrames = 120, kHomingFrames = 300;
constexpr float kTurnDivisor = 8.0f, kHomingDivisor = 16.0f;
constexpr std::uint32_t kSpinningEntry = 2;
constexpr float kSpinStep = 30.0f;

enum State : std::int32_t { kDelay = 0, kFadeIn = 1, kGlide = 2, kTurn = 3, kHoming = 4, kFadeOut = 5 };

bool expired(const SwooperWords& w) {
    w.set_timer(w.timer() - 1);
    return w.timer() <= 0;
}

void face_character(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const std::optional<GameObject>& character,
                    float divisor) {
    if (character) {
        game::turn_toward(rdram, ctx, o.address(), character->address(), divisor);
    }
}

// One frame's state step; false when the swooper freed itself.
bool step(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const SwooperWords& w) {
    switch (o.state()) {
    case kDelay:
        w.set_delay(w.delay() - 1);
        if (w.delay() <= 0) {
            const double k = game::kSwooperClimbScale.load(rdram);
            w.set_climb_limit(times(w.climb_limit(), k));
            w.set_climb_step(times(w.climb_step(), k));
            o.set_state(kFadeIn);
        }
        w.set_opacity(0);
        o.set_flags(o.flags() | obj::kAlphaCompare);
        break;
    case kFadeIn:
        w.set_opacity(w.opacity() + kFadeStep);
        if (w.opacity() >= 256) {
            w.set_opacity(kOpaque);
            o.set_state(kGlide);
        }
        break;
    case kGlide:
        if (expired(w)) {
            w.set_timer(kTurnFrames);
            o.set_state(kTurn);
        }
        game::set_velocity(rdram, ctx, slot, w.speed(), 0.0f);
        game::move_by_velocity(rdram, ctx, slot);
        break;
    case kTurn: {
        if (expired(w)) {
            w.set_timer(kHomingFrames);
            o.set_state(kHoming);
        }
        face_character(rdram, ctx, o, game::actors::current_character(rdram, "func_800420A4"), kTurnDivisor);
        const double damping = game::kSwooperGlideDamping.load(rdram);
        o.set_velocity(0, times(o.velocity(0), damping));
        o.set_velocity(2, times(o.velocity(2), damping));
        o.set_pos(0, o.pos(0) + o.velocity(0));
        o.set_pos(2, o.pos(2) + o.velocity(2));
        break;
    }
    case kHoming: {
        if (expired(w)) {
            o.set_state(kFadeOut);
        }
        const auto character = game::actors::current_character(rdram, "func_800420A4");
        face_character(rdram, ctx, o, character, kHomingDivisor);
        if (character) {
            recomp::call(rdram, ctx, func_8002592C, o.address(), character->address(), w.climb_limit(), w.climb_step());
        }
        game::set_heading_velocity(rdram, ctx, slot, w.speed());
        game::move_by_velocity(rdram, ctx, slot);
        break;
    }
    case kFadeOut:
        w.set_opacity(w.opacity() - kFadeStep);
        if (w.opacity() < 0) {
            w.set_opacity(0);
            game::free_object(rdram, ctx, slot);
            return false;
        }
        game::move_by_velocity(rdram, ctx, slot);
        break;
    default:
        break;
    }
    return true;
}

}  // namespace fading_swooper
}  // namespace

// Fading swooper's set-up: installs the swooper's behaviour while +0xA0 is 0 and runs it at once.
void func_80042040(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x18);
    if (!o || SwooperWords(rdram, o->address()).setup_mark() != 0) {
        return;
    }
    game::set_behaviour(rdram, ctx, slot, game::address_of::func_800420A4);
    recomp::call(rdram, ctx, func_800420A4, slot);
}

// Fading swooper: delay, fade in, glide, turn, homing, fade out and free; its opacity and the
// spin of model part 2 every frame.
void func_800420A4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace fading_swooper;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x28);
    if (!o) {
        return;
    }
    const SwooperWords w(rdram, o->address());
    if (!step(rdram, ctx, slot, *o, w)) {
        return;
    }
    o->set_colour(3, recomp::low_byte(static_cast<std::uint32_t>(w.opacity())));
    if (const auto part = obj::object_entry(rdram, *o, kSpinningEntry)) {
        part->set_anim_rotation(2, game::wrap_angle(rdram, ctx, part->anim_rotation(2) + kSpinStep));
    }
}
