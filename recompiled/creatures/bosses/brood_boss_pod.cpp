// The swelling pod the brood boss leaves after each of its first nine hits: it swells from scale 1
// to 7, shakes sideways for fifteen frames and bursts into 24 fragments. Behaviour callback
// (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "creatures/bosses/brood_boss.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace brood_pod {

namespace bs = game::boss_steps;
using game::BroodPod;
using game::GameObject;

enum State : std::int32_t { kSetUp = 0, kSwell = 1, kShake = 2 };

constexpr std::uint32_t kChannel = game::brood_boss::kEffectChannel;
constexpr float kFullScale = 7.0f;
constexpr std::int32_t kShakeFrames = 30, kShakeStart = 15;

void set_up(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const BroodPod& w) {
    bs::channel_pitch(rdram, ctx, 0.5f, kChannel);
    game::play_sound(rdram, ctx, 51, kChannel);
    w.set_scale(1.0f);
    game::set_scale(rdram, ctx, slot, 1.0f);
    bs::store_hit_points(rdram, o, 255);
    o.set_state(kSwell);
}

// Swells to scale 7, then takes a sideways velocity of 5.0 for the shake.
void swell(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const BroodPod& w) {
    if (w.scale() < kFullScale) {
        w.set_scale(game::plus(w.scale(), game::kPodGrowth.load(rdram)));
    } else {
        w.set_shake(kShakeFrames);
        o.set_rotation(1, o.rotation(1) + 90.0f);
        game::set_heading_velocity(rdram, ctx, slot, 5.0f);
        o.set_rotation(1, o.rotation(1) - 90.0f);
        o.set_state(kShake);
    }
    game::set_scale(rdram, ctx, slot, w.scale());
}

// Stands still for 14 frames, steps aside, then swings from one side to the other every frame
// until it bursts (the last swing still moves the freed slot).
void shake(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const BroodPod& w) {
    w.set_shake(w.shake() - 1);
    const std::int32_t c = w.shake();
    if (c < 1) {
        bs::channel_pitch(rdram, ctx, 0.5f, kChannel);
        game::play_sound(rdram, ctx, 53, kChannel);
        game::brood_boss::burst_into_fragments(rdram, ctx, o,
                                               {24, game::kinds::kShots, game::types::kFollowingEffect, 150, game::kPodFragmentSpread.load(rdram),
                                                game::kPodFragmentClimb.load(rdram)},
                                               "func_80058E04");
        game::free_object(rdram, ctx, slot);
    }
    if (c == kShakeStart) {
        for (const std::uint32_t i : {0u, 2u}) {
            o.set_pos(i, o.pos(i) + o.velocity(i));
            o.set_velocity(i, 2.0f * o.velocity(i));
        }
    }
    if (c < kShakeStart) {
        const bool back = (c & 1) == 0;
        for (const std::uint32_t i : {0u, 2u}) {
            o.set_pos(i, back ? o.pos(i) - o.velocity(i) : o.pos(i) + o.velocity(i));
        }
    }
}

}  // namespace brood_pod
}  // namespace

// The brood boss's swelling pod.
void func_80058E04(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace brood_pod;
    game::objects::run_behaviour(rdram, ctx, 0x48, __func__, [&](std::int32_t slot, const GameObject& o) {
        const BroodPod w(rdram, o.address());
        switch (o.state()) {
            case kSetUp: set_up(rdram, ctx, slot, o, w); break;
            case kSwell: swell(rdram, ctx, slot, o, w); break;
            case kShake: shake(rdram, ctx, slot, o, w); break;
            default: break;
        }
    });
}
