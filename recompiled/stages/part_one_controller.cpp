// The first part of the eight-part area: its controller (the talking object, the type-99 object,
// the area's data block, the gate of two collision elements and the music and kind-2 object when the
// character first comes near) and the talking object that shows one of two messages when the
// character approaches. Behaviour callbacks (a0 = slot), game thread only.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/stage_object_calls.hpp"

namespace obj = game::objects;
namespace so = game::stage_objects;
using game::GameObject;

namespace {
namespace part_one {

// Drives the opening of an area part with two behaviours that share no record: a controller, and a
// talking object which it spawns and gives its behaviour. The controller sets up once, then
// applies its gates on each call and moves an approach value forward from waiting through music
// and spawning to done. The talking object keeps its progress in its own state number, picks a
// message when the character comes close, and can be made ready again after one of the two.
constexpr std::uint16_t kMirror57 = 0x2;
constexpr std::uint32_t kBlockRom = 0x37F1A0, kBlockBytes = 0x12860;
constexpr std::uint32_t kGateElements[2] = {44, 45};
constexpr std::uint16_t kGatePart = 1;
constexpr std::int32_t kApproachWaiting = 0, kApproachMusic = 1, kApproachSpawn = 2, kApproachDone = 3;

// Runs while the controller's state is 0. Flag 57 is read once here and decides the switch's z
// position, its first variable and the mirror bit together, so the three agree.
void set_up(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const game::PartOneController& w) {
    const std::int32_t talker = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kPartOneTalker, {903.0f, 351.0f, game::kPartOneTalkerZ.load(rdram)}, game::ShadowChild::kWithout);
    // A failed spawn returns kNoObject, which must not be passed on as a slot; set-up then goes on
    // without the talking object.
    if (talker != GameObject::kNoObject) {
        game::set_behaviour(rdram, ctx, talker, game::address_of::func_8006C8C0);
    }
    const bool cleared = so::flag_set(rdram, ctx, 57);
    const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kGateSwitch, {1277.0f, 200.0f, recomp::load_f32(rdram, cleared ? game::kPartOneSwitchZCleared : game::kPartOneSwitchZ), 0.0f, 225.0f});
    if (const auto s = slot != GameObject::kNoObject ? obj::slot_object(rdram, slot, "func_8006CACC") : std::nullopt) {
        s->set_vars(0, cleared ? 5u : 4u);
    }
    const std::uint16_t mirror = game::kFlagMirrorBits.load(rdram);
    // Writes the bit both ways, so a stale 1 is removed when flag 57 is clear, while the other
    // bits are kept: 0x7 becomes 0x5 with the flag clear, and 0x5 becomes 0x7 with it set.
    game::kFlagMirrorBits.store(rdram,
                      static_cast<std::uint16_t>(cleared ? mirror | kMirror57 : mirror & ~kMirror57));
    so::load_set_piece_block(rdram, ctx, kBlockRom, kBlockBytes);
    // Also cancels an approach noted earlier in the same call, so the music can't start on the
    // call that sets up; if the character is still near, the next call notes it again.
    w.set_approach(kApproachWaiting);
    w.set_spawned_slot(GameObject::kNoObject);
    o.set_state(1);
}

}  // namespace part_one
}  // namespace

// The part-one controller.
void func_8006CACC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace part_one;
    obj::run_behaviour(rdram, ctx, 0x40, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        const game::PartOneController w(rdram, o.address());
        const float d = game::distance_between(rdram, ctx, slot, so::character_slot(rdram));
        // Acts only while waiting. Nothing here returns the value to waiting after set-up, so
        // leaving and coming back doesn't repeat the music or the spawn.
        if (d < 500.0f && w.approach() == kApproachWaiting) {
            w.set_approach(kApproachMusic);
        }
        if (o.state() == 0) {
            set_up(rdram, ctx, o, w);
        }
        for (const std::uint32_t element : kGateElements) {
            so::area_gate(rdram, kGatePart, game::types::kGate, element);
        }
        switch (w.approach()) {
            case kApproachMusic:
                // Music has a step of its own, so the retries of the spawn below don't start it
                // again.
                game::play_music(rdram, ctx, 15, 0);
                w.set_approach(kApproachSpawn);
                break;
            case kApproachSpawn: {
                const std::int32_t spawned = game::spawn_slot(rdram, ctx, game::kinds::kActors, game::types::kPartOneVisitor, {1099.0f, 551.0f, game::kPartOneVisitorZ.load(rdram), 0.0f, 206.0f});
                w.set_spawned_slot(spawned);
                // Without a free slot the approach stays at the spawn step, and the next call
                // tries again.
                if (spawned != GameObject::kNoObject) {
                    w.set_approach(kApproachDone);
                }
                break;
            }
            default:
                break;
        }
    });
}

// The talking object: message 9 (again after the character has gone) or, once flag 72 is set,
// message 10 with its music, while the objects of slots 20 to 39 are suspended.
void func_8006C8C0(std::uint8_t* rdram, RegisterContext* ctx) {
    // State 1 waits for the character, 100 and 101 run messages 9 and 10, and 110 and 111 follow
    // them. The distance is measured once at the top of each call, before any state acts on it.
    obj::run_behaviour(rdram, ctx, 0x28, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        const std::int32_t character = so::character_slot(rdram);
        const float d = game::distance_between(rdram, ctx, slot, character);
        // Shared ending of both conversations. It clears only the character's suspended bit,
        // leaving its other flags alone, and sets the next state last; the character is looked up
        // again here because its slot may hold no object.
        const auto finish = [&](std::int32_t next) {
            recomp::call<void>(rdram, ctx, func_80089A4C);
            if (const auto c = obj::slot_object(rdram, character, "func_8006C8C0")) {
                c->set_flags(c->flags() & ~obj::kSuspended);
            }
            recomp::call<void>(rdram, ctx, func_80038FA8);
            o.set_state(next);
        };
        switch (o.state()) {
            case 0:
                o.set_flags(o.flags() | obj::kDefeatMark);
                o.set_state(1);
                break;
            case 1:
                if (d < 120.0f) {
                    recomp::call<void>(rdram, ctx, func_80038F4C);
                    const game::MessageWindow window(rdram, game::kMessageWindow);
                    window.set_y(176);
                    window.set_x(32);
                    recomp::call<void>(rdram, ctx, func_800894B8, 30, 174);
                    // Flag 72 is read once per approach and the choice is stored as the state, so
                    // a change of the flag during a conversation doesn't switch messages. A later
                    // approach reads it afresh.
                    const bool heard = so::flag_set(rdram, ctx, 72);
                    if (heard) {
                        game::play_music(rdram, ctx, 55, 1);
                    }
                    o.set_state(heard ? 101 : 100);
                }
                break;
            case 100:
                if (d < 30.0f && game::conversation_step(rdram, ctx, 14, 9, 0) == 0) {
                    finish(110);
                }
                break;
            case 101:
                // Called again on each call until it returns 0, which marks the end of the
                // conversation.
                if (game::conversation_step(rdram, ctx, 14, 10, 0) == 0) {
                    // State 111 has no case below, so it falls to the default and the object stays
                    // silent from then on.
                    finish(111);
                }
                break;
            case 110:
                // The object is ready again only beyond 600, well outside the starting distance of
                // 120, so a character who lingers nearby doesn't set off the message again at
                // once.
                if (d > 600.0f) {
                    o.set_state(1);
                }
                break;
            default:
                break;
        }
    });
}
