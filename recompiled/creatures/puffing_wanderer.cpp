// The puffing wanderer: wanders by the creatures' shared roaming routine below the stage's surface
// level; an object of kind 0 within 50 makes it puff up, it stays puffed while one is within 100,
// then deflates with a sound. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_support.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace cr = game::behaviours;
using game::GameObject;

namespace {
namespace puffing_wanderer {

// States.
constexpr std::int32_t kSetUp = 0;
constexpr std::int32_t kWander = 1;
constexpr std::int32_t kPuffUp = 2;
constexpr std::int32_t kStayPuffed = 3;
constexpr std::int32_t kDeflate = 4;

// The two distances differ on purpose of stability: puffing up needs an object within 50, but
// staying puffed needs only 100, so one hovering around 50 does not make the creature flicker
// between the two sizes.
constexpr float kPuffWithin = 50.0f, kStayWithin = 100.0f;
constexpr std::int32_t kDeflateSound = 89;
constexpr std::uint32_t kSoundChannel = 2;

void roam(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot) { recomp::call(rdram, ctx, func_80021B90, slot); }

// Adds the same step to all three axes; a negative step shrinks. Because it changes the current
// scale, the result depends on how many frames it was called.
void grow(const GameObject& o, double step) {
    o.set_scale(0, game::plus(o.scale(0), step));
    o.set_scale(2, game::plus(o.scale(2), step));
    o.set_scale(1, game::plus(o.scale(1), step));
}

}  // namespace puffing_wanderer
}  // namespace

// Puffing wanderer: one frame of its state machine.
void func_80042758(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace puffing_wanderer;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x28);
    if (!o) {
        return;
    }
    const game::ObjectMover mover(rdram, o->address());
    // Both views lie over the same object record: the mover holds the settings for roaming, this
    // one the countdown and the saved scale.
    const game::PuffingWanderer w(rdram, o->address());
    switch (o->state()) {
        case kSetUp:
            // The three components of point_b supply the roaming extents: two half widths and a
            // height.
            mover.set_wander_half_x(mover.point_b(0));
            mover.set_wander_height(mover.point_b(1));
            mover.set_wander_half_z(mover.point_b(2));
            mover.set_speed(1.0f);
            mover.set_max_rise(game::kWandererClimbLimit.load(rdram));
            w.set_countdown(30);
            // Must be saved before the first growth, since deflating ends by returning to it. Only
            // axis 0 is kept, and it is later written to all three axes.
            w.set_base_scale(o->scale(0));
            mover.set_rise_step(game::kWandererClimbStep.load(rdram));
            mover.set_turn_divisor(32.0f);
            mover.set_arrival(200.0f);
            o->set_state(kWander);
            break;
        case kWander: {
            const float surface =
                game::StageEnvironment::element(rdram, game::kStageEnvironments, cr::stage(rdram)).split_height();
            // Amounts to y above surface - 84. With a surface at 200 the creature is lowered by 1
            // a frame while its y is over 116. Only this state makes the correction.
            if (o->pos(1) + 100.0f > surface + 16.0f) {
                o->set_pos(1, o->pos(1) - 1.0f);
            }
            // -1 means that nothing of the kind is in range. A find changes the state for the next
            // frame, and the roaming below still runs on this one.
            if (game::nearest_of_kind(rdram, ctx, game::kinds::kCharacters, slot, kPuffWithin) != -1) {
                w.set_countdown(15);
                o->set_state(kPuffUp);
            }
            roam(rdram, ctx, slot);
            break;
        }
        case kPuffUp:
            w.set_countdown(w.countdown() - 1);
            // From 15 the countdown gives 13 growing frames (14 down to 2); on the 14th it reads 1
            // and the state changes without growing. The creature does not roam meanwhile.
            if (w.countdown() < 2) {
                o->set_state(kStayPuffed);
            } else {
                grow(*o, game::kWandererGrowth.load(rdram));
            }
            break;
        case kStayPuffed:
            // No countdown here: the creature roams at full size for as long as something stays
            // within 100.
            if (game::nearest_of_kind(rdram, ctx, game::kinds::kCharacters, slot, kStayWithin) != -1) {
                roam(rdram, ctx, slot);
            } else {
                game::play_sound_following(rdram, ctx, kDeflateSound, kSoundChannel, slot);
                w.set_countdown(20);
                o->set_state(kDeflate);
            }
            break;
        case kDeflate:
            w.set_countdown(w.countdown() - 1);
            // From 20 there are 18 shrinking frames (19 down to 2), and the 19th restores the
            // scale. Nothing is searched for during this time, so a character who returns is
            // noticed only after the deflation.
            if (w.countdown() > 1) {
                grow(*o, -game::kWandererShrink.load(rdram));
            } else {
                o->set_state(kWander);
                // Thirteen growing steps and eighteen shrinking steps of separate sizes need not
                // cancel out. Writing the saved scale back keeps any difference from building up
                // over repeated puffs.
                for (std::uint32_t axis = 0; axis < 3; axis++) o->set_scale(axis, w.base_scale());
            }
            break;
        default:
            break;
    }
}
