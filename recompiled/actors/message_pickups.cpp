// Pickups that, when touched, play a short piece of music, set the progress flag of their type
// and show its message: a tilted one that spins and vanishes afterwards, and a still one whose
// message carries the progress count and that flies to the collector afterwards. Behaviour
// callbacks (a0 = slot), game thread only.
#include <cstdint>

#include "actors/pickup_support.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
namespace pk = game::actors::pickups;
using game::GameObject;

namespace {
namespace message_pickups {

constexpr std::uint32_t kJingle = 37, kJinglePlayer = 1;
constexpr float kTilt = 45.0f;
constexpr std::uint32_t kCountMessage = 3;

// The jingle, the type's progress flag and its message composed: variant 1 with the number of
// characters unlocked (counted after the flag is set), or the count message.
void grant(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, bool with_count) {
    pk::place_item_message(rdram);
    game::play_music(rdram, ctx, kJingle, kJinglePlayer);
    recomp::call<void>(rdram, ctx, func_80076F2C, std::uint32_t{o.type()});
    recomp::call<void>(rdram, ctx, func_800894B8, pk::kItemSetFirst, pk::kItemSetSecond);
    const std::uint32_t bit = pk::progress_bit(rdram, o.type());
    if (with_count) {
        recomp::call<void>(rdram, ctx, func_800778C0, bit, kCountMessage, pk::kComposeCount);
    } else {
        const auto unlocked = recomp::call<std::uint32_t>(rdram, ctx, func_80077050);
        recomp::call<void>(rdram, ctx, func_800778C0, bit, 1u, unlocked);
    }
}

// Steps the message; true on the frame it is found closed (the element set closed and the
// character resumed).
bool message_closed(std::uint8_t* rdram, RegisterContext* ctx, const char* function) {
    if (game::conversation_step(rdram, ctx, pk::kItemMessageGroup, 0u, 0u) != 0) {
        return false;
    }
    recomp::call<void>(rdram, ctx, func_80089A4C);
    pk::resume_character(rdram, function);
    return true;
}

}  // namespace message_pickups
}  // namespace

// Tilted message pickup: turns a degree a frame; a touch grants its flag and message (and updates
// the toucher's parts), and it vanishes once the message is closed.
void func_80038224(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace message_pickups;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x20);
    if (!o) {
        return;
    }
    switch (o->state()) {
        case 0:
            recomp::call<void>(rdram, ctx, func_8002524C, slot, 0.0f, 0.0f, 0.0f);
            o->set_rotation(2, kTilt);
            o->set_state(1);
            break;
        case 1: {
            o->set_rotation(1, game::wrap_angle(rdram, ctx, o->rotation(1) + 1.0f));
            const std::int16_t toucher = game::actors::contact(rdram, slot, 0);
            if (toucher == GameObject::kNoObject) {
                break;
            }
            game::MessagePickupWords(rdram, o->address()).set_toucher(toucher);
            grant(rdram, ctx, *o, false);
            if (obj::slot_object(rdram, toucher, __func__)) {
                recomp::call<void>(rdram, ctx, func_80076B64, std::int32_t{toucher});
            }
            o->set_state(2);
            break;
        }
        case 2:
            if (message_closed(rdram, ctx, __func__)) {
                game::free_object(rdram, ctx, slot);
            }
            break;
        default:
            break;
    }
}

// Still message pickup: a touch pauses the play update and shows its flag's message with the
// progress count; once closed, the window is set back and the pickup flies to the collector.
void func_800383E4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace message_pickups;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x20);
    if (!o) {
        return;
    }
    switch (o->state()) {
        case 0: {
            const std::int16_t toucher = game::actors::contact(rdram, slot, 0);
            if (toucher == GameObject::kNoObject) {
                break;
            }
            game::MessagePickupWords(rdram, o->address()).set_toucher(toucher);
            pk::set_play_update(rdram, false);
            grant(rdram, ctx, *o, true);
            o->set_state(1);
            break;
        }
        case 1:
            if (message_closed(rdram, ctx, __func__)) {
                game::restore_message_window(rdram);
                pk::fly_to_collector(rdram, ctx, slot, *o);
                pk::set_play_update(rdram, true);
            }
            break;
        default:
            break;
    }
}
