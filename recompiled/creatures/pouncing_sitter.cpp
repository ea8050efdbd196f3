// The pouncing sitter: sits, now and then plays a long idle animation, and when the current
// character comes within 100 calls out, turns toward it for 60 frames and leaps along an arc until
// it lands, rests and sits again. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>
#include <limits>

#include "creatures/creature_support.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace cr = game::behaviours;
using game::GameObject;
using game::PouncingSitter;

namespace {
namespace pouncing_sitter {

// States.
constexpr std::int32_t kSetUp = 0;
constexpr std::int32_t kSit = 10;
constexpr std::int32_t kTurnToCharacter = 11;
constexpr std::int32_t kLeap = 12;
constexpr std::int32_t kRestAfterLanding = 13;
constexpr std::int32_t kIdleAnimation = 14;

// Animations.
constexpr std::int32_t kSitting = 0, kLeaping = 1, kIdling = 2;

constexpr float kNoticeDistance = 100.0f;
// Compared with a timer that grows by 1 per frame of sitting.
constexpr float kIdleAfter = 500.0f;
constexpr std::int32_t kCallSound = 85, kLandSound = 23;
constexpr std::uint32_t kSoundChannel = 2;

// One frame's view of the sitter. The character and its distance are looked up once before the
// state runs, so a handler sees the same values throughout.
struct Sitter {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject o;
    PouncingSitter w;
    std::optional<cr::SlotObject> player;
    float dist;  // to the character; far when no character is in play

    void set_up() const {
        o.set_word08(PouncingSitter::kSitting);
        o.set_anim_mode(2);
        o.set_anim_bank(35);
        game::set_animation(rdram, ctx, slot, kSitting);
        w.set_countdown(10);
        // Starts the idle timer from the x position, so sitters in different places idle at
        // different times. At x = -1250.7 the whole part is -1250, the remainder is -50 and the
        // timer starts at 50. A remainder of 550 is already past 500, so that sitter idles on its
        // first frame of sitting.
        const std::int32_t spread = recomp::trunc_to_s32(o.pos(0)) % 600;
        w.set_idle_timer(recomp::s32_to_f32(spread < 0 ? -spread : spread));
        o.set_state(kSit);
    }
    void sit() const {
        if (dist < kNoticeDistance) {
            w.set_countdown(60);
            w.set_leap_speed(4.0f);
            game::play_sound_following(rdram, ctx, kCallSound, kSoundChannel, slot);
            o.set_state(kTurnToCharacter);
        }
        // Runs only while sitting; leaps, rests and the idle animation hold it still.
        w.set_idle_timer(w.idle_timer() + 1.0f);
        // Checked after the character, so if both come due in one frame the idle animation wins
        // and its countdown of 100 replaces the 60. The character is looked for again once the
        // sitter sits.
        if (w.idle_timer() > kIdleAfter) {
            w.set_countdown(100);
            o.set_word08(0);
            w.set_idle_timer(0.0f);
            game::set_animation(rdram, ctx, slot, kIdling);
            o.set_state(kIdleAnimation);
        }
    }
    void turn_to_character() const {
        w.set_countdown(w.countdown() - 1);
        // The leap starts when the 60 frames are over, even if the character has moved away or is
        // gone by then.
        if (w.countdown() < 1) {
            o.set_word08(0);
            game::set_animation(rdram, ctx, slot, kLeaping);
            o.set_state(kLeap);
        }
        // With no character in play the sitter just keeps its heading.
        if (player) {
            game::turn_toward(rdram, ctx, o.address(), player->object.address(), 24.0f);
        }
    }
    void leap() const {
        // Forward speed stays at 4 while the upward speed, also 4 at the start, shrinks each frame
        // and turns negative, which makes the arc. This frame moves with the value from before the
        // reduction.
        game::set_velocity(rdram, ctx, slot, 4.0f, w.leap_speed());
        w.set_leap_speed(
            game::minus(w.leap_speed(), recomp::f32_to_f64(cr::gravity(rdram)) * game::kSitterLeapGravity.load(rdram)));
        recomp::call(rdram, ctx, func_80059760, o.address());
        // on_floor is given no object, so ask it straight after the call that handles this sitter.
        if (cr::on_floor(rdram)) {
            game::play_sound_following(rdram, ctx, kLandSound, kSoundChannel, slot);
            w.set_countdown(60);
            game::set_animation(rdram, ctx, slot, kSitting);
            o.set_state(kRestAfterLanding);
        }
    }
    void rest_after_landing() const {
        // The leap cleared this word; it comes back on the first frame of rest, not on landing.
        o.set_word08(PouncingSitter::kSitting);
        w.set_countdown(w.countdown() - 1);
        if (w.countdown() < 1) {
            o.set_state(kSit);
        }
    }
    // The distance is not looked at here, so the sitter ignores a character for the 100 frames of
    // the animation.
    void idle_animation() const {
        w.set_countdown(w.countdown() - 1);
        if (w.countdown() <= 0) {
            game::set_animation(rdram, ctx, slot, kSitting);
            o.set_word08(PouncingSitter::kSitting);
            o.set_state(kSit);
        }
    }
};

}  // namespace pouncing_sitter
}  // namespace

// Pouncing sitter: its distance to the character, then one frame of its state machine.
void func_80042418(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace pouncing_sitter;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x30);
    if (!o) {
        return;
    }
    const auto player = cr::player(rdram, __func__);
    // Infinity is never below the notice distance, so sit needs no separate test for a missing
    // character.
    const float dist = player ? game::distance_between(rdram, ctx, slot, player->slot) : std::numeric_limits<float>::infinity();
    const Sitter s{rdram, ctx, slot, *o, PouncingSitter(rdram, o->address()), player, dist};
    switch (o->state()) {
        case kSetUp: s.set_up(); break;
        case kSit: s.sit(); break;
        case kTurnToCharacter: s.turn_to_character(); break;
        case kLeap: s.leap(); break;
        case kRestAfterLanding: s.rest_after_landing(); break;
        case kIdleAnimation: s.idle_animation(); break;
        default: break;
    }
}
