// The pouncing hopper: sits still until the current character comes within 50, plays a sound,
// turns toward it for 40 frames and leaps at it under the game's gravity until it lands with a
// second sound, sits for 10 frames and waits again. A large variant is 3 times the size with 10 hit
// points. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_steps.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace cs = game::creature_steps;
using game::GameObject;
using game::PouncingHopperWords;

namespace {
namespace pouncing_hopper {

enum State : std::int32_t { kSetUp = 0, kSitting = 10, kAiming = 11, kLeaping = 12, kLanded = 13 };

constexpr std::int32_t kLargeHitPoints = 10;
constexpr float kLargeScale = 3.0f;
// Stored while the hopper sits, aims or rests, and replaced by 0 for the leap. Whatever ends a
// leap has to put it back.
constexpr std::uint32_t kSittingWord = 1086;
constexpr std::int16_t kAnimBank = 37;
constexpr std::uint32_t kSitAnimation = 2, kLeapAnimation = 0;
constexpr float kNoticeDistance = 50.0f;
constexpr std::int32_t kAimFrames = 40, kRestFrames = 10;
constexpr float kLeapRise = 2.0f, kLeapSpeed = 4.0f, kTurnStep = 5.0f;
constexpr std::uint32_t kNoticeSound = 85, kLandSound = 23, kChannel = 2;

}  // namespace pouncing_hopper
}  // namespace

// Pouncing hopper.
void func_80048970(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace pouncing_hopper;
    game::objects::run_behaviour(rdram, ctx, cs::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const PouncingHopperWords w(rdram, o.address());
        // Measured in every state, but only kSitting uses it; a leap under way does not depend on
        // how far the character is.
        const float d = game::distance_between(rdram, ctx, slot, cs::character_slot(rdram));
        switch (o.state()) {
            case kSetUp:
                // Other variants keep the hit points and scale they already have.
                if (w.variant() == PouncingHopperWords::kLarge) {
                    // The filter gets the address and the intended 10 points, and what it returns
                    // is what is stored.
                    o.set_hit_points(zentorik::cheats::filter_health_store(rdram, o.hit_points_address(), kLargeHitPoints));
                    for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, kLargeScale);
                }
                o.set_word08(kSittingWord);
                o.set_anim_mode(2);
                o.set_anim_bank(kAnimBank);
                game::set_animation(rdram, ctx, slot, kSitAnimation);
                o.set_state(kSitting);
                break;
            case kSitting:
                if (d < kNoticeDistance) {
                    w.set_counter(kAimFrames);
                    // Set anew for each leap, because the leap before it has changed the value.
                    w.set_rise(kLeapRise);
                    game::play_sound_following(rdram, ctx, kNoticeSound, kChannel, slot);
                    o.set_state(kAiming);
                }
                break;
            case kAiming:
                w.set_counter(w.counter() - 1);
                // Counts before it tests, so 40 gives 40 frames of aiming, the last of which also
                // starts the leap.
                if (w.counter() < 1) {
                    o.set_word08(0);
                    game::set_animation(rdram, ctx, slot, kLeapAnimation);
                    o.set_state(kLeaping);
                }
                // Also runs in the frame that switches to the leap. No turn follows after that, so
                // the hopper leaps along the heading reached here. Without a character it keeps
                // its heading and still leaps.
                if (const auto p = cs::character(rdram, "func_80048970")) {
                    game::turn_toward(rdram, ctx, o.address(), p->address(), kTurnStep);
                }
                break;
            case kLeaping:
                // The velocity takes the current rise before it is lowered, so the first frame of
                // a leap goes up at the full 2.0; the lowered value serves the next frame.
                game::set_velocity(rdram, ctx, slot, kLeapSpeed, w.rise());
                w.set_rise(cs::fall(rdram, w.rise(), 0.25));
                // A true result is taken as the landing. Until then the state repeats, with no
                // time limit of its own.
                if (cs::walk(rdram, ctx, o)) {
                    game::play_sound_following(rdram, ctx, kLandSound, kChannel, slot);
                    w.set_counter(kRestFrames);
                    o.set_word08(kSittingWord);
                    game::set_animation(rdram, ctx, slot, kSitAnimation);
                    o.set_state(kLanded);
                }
                break;
            case kLanded:
                w.set_counter(w.counter() - 1);
                if (w.counter() <= 0) {
                    // Only the state changes here, as the landing already set the word and the
                    // animation. If the character is still within 50, the next frame sounds the
                    // notice and aims again.
                    o.set_state(kSitting);
                }
                break;
            default:
                break;
        }
    });
}
