// Things handed to the player: the spinning collectible (a life or a progress flag for the
// character that touches it; in one stage it becomes the fade-out exit instead) and two containers
// that spin or squash away and leave a dropped item behind. Behaviour callbacks (a0 = slot), game
// thread only.
#include <cstdint>

#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stage_objects_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;

namespace {
namespace item_drops {

constexpr std::uint32_t kLifeFlag = 0x40000000;
constexpr std::uint32_t kBonusFlag = 0x04000000;
constexpr std::uint32_t kExitStage = 8;
constexpr std::uint32_t kExitGateStage = 16;  // its progress bit 0x200 turns the exit off
constexpr std::uint16_t kExitGateBit = 0x200;
constexpr std::uint32_t kExitDestination = 8;
constexpr std::uint16_t kCollectedMode = 15;
constexpr std::uint32_t kNoDropStage = 10;
constexpr std::uint16_t kPlainItem = 21;
constexpr float kDropLift = 18.0f;

// Leaves an item where a container vanished: type 21, or on every eighth retrace one of the item
// table's types (only its first two with option bit 0x01), running the dropped-pickup behaviour.
void drop_item(std::uint8_t* rdram, RegisterContext* ctx, float x, float y, float z, float heading) {
    const game::PlayState play(rdram, game::kPlayState);
    if (play.stage() == kNoDropStage) {
        return;
    }
    std::int16_t type = kPlainItem;
    if ((game::GameScheduler(rdram, game::kGameScheduler).retrace_count() & 7) == 0) {
        const auto r = game::random_number(rdram, ctx);
        const std::uint32_t pick = (play.options() & 0x01) != 0 ? r & 1 : r & 7;
        type = game::kDropItemTypes.load(rdram, pick);
    }
    const auto slot = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, static_cast<std::int32_t>(type), {x, y + kDropLift, z, 0.0f, heading});
    if (slot != -1 && obj::is_slot(slot)) {
        GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot))
            .set_callback(game::address_of::func_80037AE0);
    }
}

// Frees the container and drops an item at its last place and heading.
void vanish(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    const float x = o.pos(0), y = o.pos(1), z = o.pos(2), heading = o.rotation(1);
    game::free_object(rdram, ctx, slot);
    drop_item(rdram, ctx, x, y, z, heading);
}

}  // namespace item_drops
}  // namespace

// Collectible: turns a degree a frame; a character that touches it gets its life or flag and is
// put into the collecting mode, and it disappears (in stage 8, until stage 16's bit is set, it
// becomes the exit to destination 8 instead).
void func_8002D07C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace item_drops;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const std::int32_t slot = obj::slot_argument(a0);
    const auto o = obj::slot_object(rdram, slot, __func__);
    if (!o) {
        return;
    }
    o->set_rotation(1, game::wrap_angle(rdram, ctx, o->rotation(1) + 1.0f));
    const std::int16_t collector = obj::contact(rdram, slot, 0);
    if (collector == -1) {
        return;
    }
    const game::PlayState play(rdram, game::kPlayState);
    if (o->type() == game::types::kLifePickup) {
        play.set_lives(static_cast<std::uint16_t>(zentorik::cheats::filter_lives_store(play.lives_address(), play.lives() + 1)));
        play.set_progress_low(play.progress_low() | kLifeFlag);
    } else if (o->type() == game::types::kBonusPickup) {
        play.set_progress_low(play.progress_low() | kBonusFlag);
    }
    const std::uint16_t gate = game::kStageProgressBits.load(rdram, kExitGateStage);
    if (play.stage() == kExitStage && (gate & kExitGateBit) == 0) {
        play.set_alternative_start(1);
        o->set_vars(1, kExitDestination);
        game::set_behaviour(rdram, ctx, slot, game::address_of::func_80039E90);
        return;
    }
    const std::uint16_t type = o->type();
    game::free_object(rdram, ctx, slot);
    recomp::call(rdram, ctx, func_80076F2C, std::uint32_t{type});
    const auto c = obj::slot_object(rdram, collector, __func__);
    if (c) {
        c->set_anim_countdown(0);
        c->set_anim_id(0);
        c->set_player_mode(kCollectedMode);
        c->set_anim_frame(0);
    }
}

// Spinning container: spins ever faster while it shrinks, then vanishes and drops an item.
void func_8002D7AC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace item_drops;
    obj::run_behaviour(rdram, ctx, 0x30, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        const game::ContainerWords w(rdram, o.address());
        if (o.state() == 0) {
            o.set_state(1);
            w.set_spin(0.0f);
        }
        if (o.state() != 1) {
            return;
        }
        const float spin = w.spin() + 2.0f;
        w.set_spin(spin);
        o.set_rotation(1, game::wrap_angle(rdram, ctx, spin + o.rotation(1)));
        const double k = game::kContainerShrinkFactor.load(rdram);
        for (std::uint32_t i = 0; i < 3; i++) {
            o.set_scale(i, game::times(o.scale(i), k));
        }
        if (recomp::f32_to_f64(o.scale(0)) < game::kContainerEndScale.load(rdram)) {
            vanish(rdram, ctx, slot, o);
        }
    });
}

// Squashing container: flattens at once, then narrows for 25 frames, vanishes and drops an item.
void func_8002D998(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace item_drops;
    obj::run_behaviour(rdram, ctx, 0x30, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        const game::ContainerWords w(rdram, o.address());
        switch (o.state()) {
            case 0:
                o.set_scale(0, o.scale(0) * 1.5f);
                o.set_scale(2, o.scale(2) * 1.5f);
                o.set_scale(1, game::times(o.scale(1), game::kContainerSquashFactor.load(rdram)));
                w.set_frames(25);
                o.set_state(1);
                break;
            case 1: {
                w.set_frames(w.frames() - 1);
                if (w.frames() <= 0) {
                    vanish(rdram, ctx, slot, o);
                    break;
                }
                const double k = game::kContainerWidenFactor.load(rdram);
                o.set_scale(0, game::times(o.scale(0), k));
                o.set_scale(2, game::times(o.scale(2), k));
                break;
            }
            default: break;
        }
    });
}
