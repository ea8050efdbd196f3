// The projectile thrower: a stationary creature that, whenever the current character comes within
// 100, turns toward it for 61 frames, plays the next of its three throw animations, releases a
// fading flash on the throw's second frame and rests 60 frames. Behaviour callback (a0 = slot),
// game thread only.
#include <cstdint>

#include "creatures/creature_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace cs = game::creature_steps;
using game::GameObject;
using game::ProjectileThrowerWords;

namespace {
namespace projectile_thrower {

// A full round with the character staying in range takes 153 frames: one in kWatching, 61 in
// kTurning, 31 in kThrowing and 60 in kResting. kSetUp runs once, and kResting leads back to
// kWatching.
enum State : std::int32_t { kSetUp = 0, kWatching = 1, kTurning = 2, kThrowing = 3, kResting = 4 };

constexpr std::uint32_t kRestingWord = 1343;
constexpr std::int16_t kAnimBank = 29;
constexpr std::uint32_t kStandAnimation = 3;
constexpr std::int32_t kThrowAnimations = 3;
constexpr std::int32_t kSetUpFrames = 100, kTurnFrames = 60, kThrowFrames = 30, kRestFrames = 60;
// Compared with a counter that runs down from kThrowFrames, so it is not an index from the start
// of the throw: 30 becomes 29 on the first throwing frame and 28 on the second.
constexpr std::int32_t kReleaseFrame = 28;
constexpr float kNoticeDistance = 100.0f, kTurnStep = 12.0f;
constexpr std::uint32_t kThrowSound = 23, kChannel = 2;
constexpr std::uint32_t kNoFrame = 0xFFFF;
constexpr float kReleaseRadius = 40.0f, kReleaseHeight = 10.0f;

// The thrown flash, placed 40 ahead along the yaw and 10 up; a full range loses it.
void release(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    const float yaw = o.rotation(1);
    const std::int32_t shot = game::spawn_slot(rdram, ctx, game::kinds::kShots, game::types::kGlowShot, {0.0f, 0.0f, 0.0f, 0.0f, yaw});
    // The -1 of a full range is tested first, so slot_object is asked only about a slot that was
    // really given out.
    const auto p = shot == -1 ? std::nullopt : game::objects::slot_object(rdram, shot, "func_80048CD4");
    if (!p) {
        return;
    }
    recomp::call<void>(rdram, ctx, func_800242F0, shot, 0u, kNoFrame);
    // From here on the flash runs its own behaviour; the thrower keeps no reference to it and
    // cannot recall it.
    game::set_behaviour(rdram, ctx, shot, game::address_of::func_8004EAC4);
    // The spawn above used a zero position, so this call gives the flash its real place, measured
    // from the thrower. Leaving it out would leave the flash where it was spawned.
    recomp::call<void>(rdram, ctx, func_80025638, p->address(), o.address(), yaw, kReleaseRadius, kReleaseHeight);
}

}  // namespace projectile_thrower
}  // namespace

// Projectile thrower.
void func_80048CD4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace projectile_thrower;
    game::objects::run_behaviour(rdram, ctx, cs::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const ProjectileThrowerWords w(rdram, o.address());
        // Measured every frame but read only in kWatching: once the turn has begun, a character
        // who walks out of range does not cancel the throw.
        const float d = game::distance_between(rdram, ctx, slot, cs::character_slot(rdram));
        switch (o.state()) {
            case kSetUp:
                w.set_next_throw(0);
                w.set_counter(kSetUpFrames);
                // This word holds 1343 while the creature watches, turns and rests, and 0 during
                // the throw. kTurning clears it as the throw begins and the first kResting frame
                // puts it back.
                o.set_word08(kRestingWord);
                o.set_anim_mode(2);
                o.set_anim_bank(kAnimBank);
                game::set_animation(rdram, ctx, slot, kStandAnimation);
                o.set_state(kWatching);
                break;
            case kWatching:
                if (d < kNoticeDistance) {
                    w.set_counter(kTurnFrames);
                    o.set_state(kTurning);
                }
                break;
            case kTurning:
                w.set_counter(w.counter() - 1);
                // Testing below 0 rather than below 1 makes the turn last 61 frames: the counter
                // goes from 60 to 0 in 60 frames and reaches -1 on the next.
                if (w.counter() < 0) {
                    o.set_word08(0);
                    std::int32_t n = w.next_throw();
                    // next_throw holds the animation to play next and may be 3 between throws. The
                    // plays run 0, 1, 2, after which 3 is stored; the next throw finds 3, wraps to
                    // 0 and stores 1.
                    if (n >= kThrowAnimations) {
                        n = 0;
                        w.set_next_throw(0);
                    }
                    game::set_animation(rdram, ctx, slot, static_cast<std::uint32_t>(n));
                    w.set_next_throw(n + 1);
                    o.set_state(kThrowing);
                    w.set_counter(kThrowFrames);
                }
                // Runs on the frame that starts the throw as well. With no current character the
                // creature keeps its heading, but the countdown above still goes on and the throw
                // still comes.
                if (const auto p = cs::character(rdram, "func_80048CD4")) {
                    game::turn_toward(rdram, ctx, o.address(), p->address(), kTurnStep);
                }
                break;
            case kThrowing:
                w.set_counter(w.counter() - 1);
                if (w.counter() < 0) {
                    game::play_sound_following(rdram, ctx, kThrowSound, kChannel, slot);
                    // Reloading the counter before the release test below matters: the test sees
                    // 60 on this frame, not the expired value, so ending a throw never releases a
                    // second flash.
                    w.set_counter(kRestFrames);
                    game::set_animation(rdram, ctx, slot, kStandAnimation);
                    o.set_state(kResting);
                }
                // An exact match on a counter that drops by one each frame, so each throw releases
                // one flash. The counter passes 28 again while resting, but that state has no such
                // test.
                if (w.counter() == kReleaseFrame) {
                    release(rdram, ctx, o);
                }
                break;
            case kResting:
                o.set_word08(kRestingWord);
                w.set_counter(w.counter() - 1);
                // Tested below 1, so the rest lasts exactly 60 frames, without the extra frame the
                // other two countdowns have.
                if (w.counter() < 1) {
                    o.set_state(kWatching);
                }
                break;
            default:
                break;
        }
    });
}
