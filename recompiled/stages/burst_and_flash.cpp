// The object that waits for commands other code writes into its word +0xA0 (turn, free itself,
// burst: scatter sixteen sparks, then grow while it drops with the stage collision), and the short
// flash object that plays thirteen frames and frees itself. Behaviour callbacks (a0 = slot), game
// thread only.
#include <cstdint>

#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stages_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/stage_object_calls.hpp"

namespace obj = game::objects;
namespace so = game::stage_objects;
using game::GameObject;

namespace {
namespace burst_and_flash {

// A command stays in the word until the object's next run, which takes kTurn and kBurst by writing
// kNoCommand back. A value outside these four is left where it is and has no effect.
constexpr std::int32_t kNoCommand = 0, kTurn = 7, kFree = 8, kBurst = 9;
// These are values of the object's state, a separate word from the command: a kBurst command leads
// to kBursting for one run, then kGrowing, then back to kWaiting on landing.
constexpr std::int32_t kWaiting = 1, kBursting = 100, kGrowing = 101;
constexpr std::uint16_t kAnimatedTypes = 6;
constexpr std::uint32_t kSparks = 16;
constexpr float kSparkScale = 0.4f;
constexpr std::int32_t kFlashFrames = 14;

// Runs for a single frame, because it ends by moving the state on to kGrowing. The start scale
// goes only into the object's word here; the model itself is first rescaled by grow() on the next
// run.
void burst(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const game::CommandedObject& w) {
    w.set_scale_or_angle(game::kBurstStartScale.load(rdram));
    // The three draws are separate statements, so random numbers are taken in the fixed order x,
    // y, z for each spark, even when no slot is free for it.
    for (std::uint32_t i = 0; i < kSparks; i++) {
        const float dx = recomp::s32_to_f32(static_cast<std::int32_t>(game::random_below(rdram, ctx, 40)) - 40);
        const float dy = recomp::s32_to_f32(static_cast<std::int32_t>(game::random_below(rdram, ctx, 20)));
        const float dz = recomp::s32_to_f32(static_cast<std::int32_t>(game::random_below(rdram, ctx, 40)) - 40);
        const std::int32_t spark =
            game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kDust, {o.pos(0) + dx, o.pos(1) + dy, o.pos(2) + dz}, game::ShadowChild::kWithout);
        // A spark that gets no slot is skipped and the loop goes on, so a full object table gives
        // fewer sparks but still a normal burst.
        if (spark != GameObject::kNoObject) {
            game::set_behaviour(rdram, ctx, spark, game::address_of::func_8002C2D0);
            game::set_scale(rdram, ctx, spark, kSparkScale);
        }
    }
    o.set_flags(o.flags() & ~obj::kHidden);
    o.set_state(kGrowing);
}

// Growth and fall run side by side: the scale climbs one step per frame until it reaches the full
// value, while the drop continues whether or not growth is done.
void grow(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const game::CommandedObject& w) {
    const double full = game::kBurstFullScale.load(rdram);
    if (static_cast<double>(w.scale_or_angle()) < full) {
        w.set_scale_or_angle(recomp::f64_to_f32(w.scale_or_angle() + game::kBurstScaleStep.load(rdram)));
        game::set_scale(rdram, ctx, slot, w.scale_or_angle());
    }
    // A quarter of the game's gravity is taken from the vertical velocity before the collision
    // call, so that call already works with this frame's speed.
    o.set_velocity(1, o.velocity(1) - 0.25f * game::kGravity.load(rdram));
    recomp::call<void>(rdram, ctx, func_80059760, o.address());
    // The contact record lies at one fixed address, not in the object, so it is read straight
    // after the call.
    const game::CollisionResult contact(rdram, game::kCollisionResult);
    // Landing counts only at exactly full scale. The start scale and step must therefore add up to
    // the full value as a float; a contact during growth leaves the state at kGrowing.
    if (contact.recorded() != 0 && static_cast<double>(w.scale_or_angle()) == full) {
        o.set_state(kWaiting);
    }
}

}  // namespace burst_and_flash
}  // namespace

// The commanded object: turns, frees itself or bursts on the command in +0xA0.
void func_80072718(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace burst_and_flash;
    // The state is handled before the command, so kBurst takes effect one run later: run N sets
    // kBursting, run N+1 scatters the sparks, run N+2 starts growing. The first run clears the
    // word, so a command written before it is lost.
    obj::run_behaviour(rdram, ctx, 0x48, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        const game::CommandedObject w(rdram, o.address());
        if (o.type() < kAnimatedTypes) {
            recomp::call<void>(rdram, ctx, func_80077164, o.address(), slot);
        }
        switch (o.state()) {
            case 0:
                w.set_command(kNoCommand);
                o.set_state(kWaiting);
                break;
            case kBursting:
                burst(rdram, ctx, o, w);
                break;
            case kGrowing:
                grow(rdram, ctx, slot, o, w);
                break;
            default:
                break;
        }
        switch (w.command()) {
            case kTurn:
                // The angle comes from the same word that holds the scale during a burst, so
                // whoever sends kTurn has to put the angle there first.
                o.set_rotation(1, w.scale_or_angle());
                w.set_command(kNoCommand);
                break;
            case kFree:
                game::free_object(rdram, ctx, slot);
                break;
            case kBurst:
                o.set_state(kBursting);
                w.set_command(kNoCommand);
                break;
            default:
                break;
        }
    });
}

// The short flash: frames 6, 6, 5, 5 ... 0 of its table on model part 0, freed on the fourteenth frame.
void func_80077C3C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace burst_and_flash;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    const std::int32_t slot = obj::slot_argument(a0);
    const auto o = obj::slot_object(rdram, slot, __func__);
    if (!o) {
        return;
    }
    const game::FlashObject w(rdram, o->address());
    // State 0 goes straight on into the countdown, so the first run already shows a frame: 14 is
    // stored, drops to 13, and 13 / 2 picks entry 6. States other than 0 and 1 do nothing.
    if (o->state() == 0) {
        w.set_countdown(kFlashFrames);
        o->set_state(1);
    } else if (o->state() != 1) {
        return;
    }
    w.set_countdown(w.countdown() - 1);
    if (w.countdown() == 0) {
        game::free_object(rdram, ctx, slot);
        return;
    }
    // Halving holds an entry for two frames: 13 and 12 give 6, 11 and 10 give 5, and 1 gives 0 for
    // a single frame. The unsigned cast turns a negative result such as -1 into a huge index,
    // which the bound check below catches.
    const auto index = static_cast<std::uint32_t>(w.countdown() / 2);
    if (index >= game::kFlashFrames.count()) {
        obj::report_once("func_80077C3C: a frame countdown past the flash's table; frame left");
        return;
    }
    if (const auto part = obj::object_entry(rdram, *o, 0)) {
        part->set_display_list(static_cast<std::uint16_t>(game::kFlashFrames.load(rdram, index)));
    }
}
