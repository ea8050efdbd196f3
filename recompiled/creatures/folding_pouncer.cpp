// The folding pouncer: sits folded until the current character comes within 100, unfolds, turns
// toward it for a second, pounces in one jump, lands, rests a second and folds up again; it poses
// itself by the angles of three of its model parts. A large variant is three times the size with
// 10 hit points. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_steps.hpp"
#include "objects/draw_entries.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
namespace cs = game::creature_steps;
using game::FoldingPouncerWords;
using game::GameObject;

namespace {
namespace folding_pouncer {

// Runs one state per frame for the creature in the slot, around the loop folded, aiming, jumping,
// landed and folded again, after a single set-up. The distance to the current character is
// measured first and decides only when the folded state ends; the aim and rest end by a countdown,
// the jump by a landing. Counter and rise live in the creature's own words, so each state must set
// them for the one that follows. Poses are written to the model parts when the state changes, and
// in the air on every frame.
enum State : std::int32_t { kSetUp = 0, kFolded = 10, kAiming = 11, kJumping = 12, kLanded = 13 };

constexpr std::int32_t kLargeHitPoints = 10;
constexpr float kLargeScale = 3.0f;
constexpr std::uint32_t kRestingWord = 0x53F, kJumpingWord = 1;
constexpr float kNoticeDistance = 100.0f, kTurnDivisor = 24.0f;
constexpr std::int32_t kSetUpFrames = 10, kAimFrames = 60, kRestFrames = 60;
constexpr float kJumpRise = 3.0f, kJumpSpeed = 4.0f;
constexpr std::uint32_t kNoticeSound = 85, kLandSound = 23, kChannel = 2;
constexpr std::uint32_t kBody = 2, kFirstLeg = 3, kSecondLeg = 4;
constexpr float kFoldedAngle = -90.0f, kInTheAir = -60.0f;

// The pose angle of one model part.
void pose(std::uint8_t* rdram, const GameObject& o, std::uint32_t part, float angle) {
    // A part without an entry is passed over, so the other parts still take their pose.
    if (const auto e = obj::object_entry(rdram, o, part)) {
        e->set_anim_rotation(0, angle);
    }
}
void pose_legs(std::uint8_t* rdram, const GameObject& o, float angle) {
    pose(rdram, o, kFirstLeg, angle);
    pose(rdram, o, kSecondLeg, angle);
}

}  // namespace folding_pouncer
}  // namespace

// Folding pouncer.
void func_8004AF68(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace folding_pouncer;
    obj::run_behaviour(rdram, ctx, cs::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const FoldingPouncerWords w(rdram, o.address());
        const float d = game::distance_between(rdram, ctx, slot, cs::character_slot(rdram));
        // Without model entries nothing advances, not even set-up, so the first pose is not lost.
        if (o.first_entry() == GameObject::kNoEntries) {
            return;
        }
        switch (o.state()) {
            case kSetUp:
                if (w.variant() == FoldingPouncerWords::kLarge) {
                    // The large variant's hit points go through the cheat filter before they are
                    // stored, and this happens once, as no state returns to set-up.
                    o.set_hit_points(zentorik::cheats::filter_health_store(rdram, o.hit_points_address(), kLargeHitPoints));
                    for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, kLargeScale);
                }
                o.set_word08(kRestingWord);
                w.set_counter(kSetUpFrames);
                pose_legs(rdram, o, kFoldedAngle);
                o.set_state(kFolded);
                break;
            case kFolded:
                // A character still this close when the creature folds up sets it off again on the
                // next frame.
                if (d < kNoticeDistance) {
                    w.set_counter(kAimFrames);
                    // The jump state only lowers the rise, so it has to be renewed here or the
                    // next jump would start with the last one's falling speed.
                    w.set_rise(kJumpRise);
                    game::play_sound_following(rdram, ctx, kNoticeSound, kChannel, slot);
                    pose_legs(rdram, o, 0.0f);
                    o.set_state(kAiming);
                }
                break;
            case kAiming:
                w.set_counter(w.counter() - 1);
                // From 60 the count reaches 0 on the 60th frame, and that frame still turns toward
                // the character below.
                if (w.counter() <= 0) {
                    o.set_state(kJumping);
                }
                if (const auto p = cs::character(rdram, "func_8004AF68")) {
                    game::turn_toward(rdram, ctx, o.address(), p->address(), kTurnDivisor);
                }
                break;
            case kJumping:
                // The velocity takes the rise before it falls, so the first frame goes up at the
                // full 3. Nothing turns the creature here, so it keeps the heading it aimed with.
                game::set_velocity(rdram, ctx, slot, kJumpSpeed, w.rise());
                w.set_rise(cs::fall(rdram, w.rise(), 0.25));
                {
                    const bool landed = cs::walk(rdram, ctx, o);
                    pose(rdram, o, kBody, kInTheAir);
                    o.set_word08(kJumpingWord);
                    if (landed) {
                        game::play_sound_following(rdram, ctx, kLandSound, kChannel, slot);
                        // Replaces the angle written a few lines above in the same frame, so the
                        // body is level as soon as it lands.
                        pose(rdram, o, kBody, 0.0f);
                        w.set_counter(kRestFrames);
                        o.set_state(kLanded);
                    }
                }
                break;
            case kLanded:
                w.set_counter(w.counter() - 1);
                if (w.counter() <= 0) {
                    pose_legs(rdram, o, kFoldedAngle);
                    pose(rdram, o, kBody, 0.0f);
                    // The jumping word stays through the whole rest and is exchanged only here,
                    // together with the folded pose.
                    o.set_word08(kRestingWord);
                    o.set_state(kFolded);
                }
                break;
            default:
                break;
        }
    });
}
