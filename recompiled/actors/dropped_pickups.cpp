// The dropped pickup that a vanished container leaves behind (it pops up, grows, lies a while and
// shrinks away, falling and bouncing meanwhile), the stationary spinning pickup of the music and
// freeze effects, and the fly-to-collector step every collected pickup ends in. Behaviour
// callbacks (a0 = slot), game thread only.
#include <cstdint>

#include "actors/pickup_support.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
namespace pk = game::actors::pickups;
using game::GameObject;

namespace {
namespace dropped_pickups {

// The progress bits of the low word they set.
constexpr std::uint32_t kMusicBit = 0x80, kFreezeBit = 0x40, kSpinnerBit = 0x20, kLifeBit = 0x40000000;

constexpr float kPopSpeed = 2.5f;
constexpr std::int32_t kBounces = 3;
constexpr float kGrowFrames = 10.0f, kLieFrames = 720.0f, kShrinkFrames = 30.0f;
constexpr std::int32_t kHeal = 50, kFullHealth = 250;
constexpr std::uint16_t kMusicFrames = 1200, kFreezeFrames = 900;
constexpr std::uint32_t kSpecialMusic = 31, kMusicPlayer = 0;
constexpr float kCollectorHeight = 20.0f;

void set_scale(const GameObject& o, float s) {
    for (std::uint32_t i = 0; i < 3; i++) {
        o.set_scale(i, s);
    }
}

// (counter x base scale) x the factor at `factor`, formed in double precision.
float sized(std::uint8_t* rdram, const game::DroppedPickupWords& w, std::uint32_t factor) {
    return game::times(w.counter() * w.base_scale(), recomp::load_f64(rdram, factor));
}

void turn(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    o.set_rotation(1, game::wrap_angle(rdram, ctx, o.rotation(1) + 1.0f));
}

// The special music for 1,200 frames (the music playing before it is kept for its end, unless
// special music already plays).
void start_special_music(std::uint8_t* rdram, RegisterContext* ctx) {
    const game::PlayState play(rdram, game::kPlayState);
    play.set_progress_low(play.progress_low() | kMusicBit);
    const game::PlayerPlayState timers(rdram, game::kPlayState);
    if (timers.special_music() == 0) {
        timers.set_resume_sequence(game::MusicPlayer::element(rdram, game::kMusicPlayers, kMusicPlayer).requested());
    }
    timers.set_special_music(kMusicFrames);
    game::play_music(rdram, ctx, kSpecialMusic, kMusicPlayer);
}

// The freeze of the other objects for 900 frames (frozen once; a second pickup restarts the time).
void start_freeze(std::uint8_t* rdram, RegisterContext* ctx) {
    const game::PlayState play(rdram, game::kPlayState);
    play.set_progress_low(play.progress_low() | kFreezeBit);
    const game::PlayerPlayState timers(rdram, game::kPlayState);
    if (timers.freeze() == 0) {
        recomp::call<void>(rdram, ctx, func_80038F4C);
    }
    timers.set_tick_phase(0);
    timers.set_tick_timer(0);
    timers.set_freeze(kFreezeFrames);
}

// A collected pickup flies toward the slot that touched it.
void fly_to(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, std::int16_t collector) {
    pk::fly_to_collector(rdram, ctx, slot, o);
    game::DroppedPickupWords(rdram, o.address()).set_collector(collector);
}

// Heals the toucher by 50, up to 250 (both stores through the health filter).
void heal(std::uint8_t* rdram, std::int16_t toucher) {
    const auto t = obj::slot_object(rdram, toucher, "func_80037AE0");
    if (!t) {
        return;
    }
    const std::int32_t healed = t->hit_points() + kHeal;
    t->set_hit_points(zentorik::cheats::filter_health_store(rdram, t->hit_points_address(), healed));
    if (healed > kFullHealth) {
        t->set_hit_points(zentorik::cheats::filter_health_store(rdram, t->hit_points_address(), kFullHealth));
    }
}

// The effect of the pickup's type on the toucher; false when the pickup was freed instead.
bool collect(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, std::int16_t toucher) {
    const game::PlayState play(rdram, game::kPlayState);
    switch (o.type()) {
        case game::types::kPlainPickup:
            game::play_sound(rdram, ctx, game::kPlainPickupSound.load(rdram), pk::kEffectChannel);
            play.set_items(static_cast<std::uint16_t>(play.items() + 1));
            game::set_behaviour(rdram, ctx, slot, game::address_of::func_8002CF48);
            return true;
        case game::types::kHealPickup:
            game::play_sound(rdram, ctx, game::kHealPickupSound.load(rdram), pk::kEffectChannel);
            heal(rdram, toucher);
            // Toward the slot its words name (0 after spawning), and without the far-away mark.
            game::set_behaviour(rdram, ctx, slot, game::address_of::func_80039000);
            return true;
        case game::types::kMusicPickup:
            start_special_music(rdram, ctx);
            fly_to(rdram, ctx, slot, o, toucher);
            return true;
        case game::types::kFreezePickup:
            start_freeze(rdram, ctx);
            fly_to(rdram, ctx, slot, o, toucher);
            return true;
        case game::types::kSpinnerPickup:
            play.set_progress_low(play.progress_low() | kSpinnerBit);
            game::play_sound(rdram, ctx, game::kSpinnerPickupSound.load(rdram), pk::kEffectChannel);
            fly_to(rdram, ctx, slot, o, toucher);
            return true;
        case game::types::kLifePickup:
            play.set_progress_low(play.progress_low() | kLifeBit);
            play.set_lives(static_cast<std::uint16_t>(zentorik::cheats::filter_lives_store(play.lives_address(), play.lives() + 1)));
            game::play_sound(rdram, ctx, game::kExtraLifeSound.load(rdram), pk::kEffectChannel);
            // Toward the slot its words name (0 after spawning), and without the far-away mark.
            game::set_behaviour(rdram, ctx, slot, game::address_of::func_80039000);
            return true;
        default:
            game::free_object(rdram, ctx, slot);
            return false;
    }
}

}  // namespace dropped_pickups
}  // namespace

// Dropped pickup: pops up and grows for 10 frames, lies for 720 and shrinks away in 30, falling
// and bouncing three times until it rests; a touch applies the effect of its type.
void func_80037AE0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace dropped_pickups;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x30);
    if (!o) {
        return;
    }
    const game::DroppedPickupWords w(rdram, o->address());
    switch (o->state()) {
        case 0:
            o->set_flags(o->flags() | obj::kDefeatMark);
            w.set_base_scale(o->scale(0));
            set_scale(*o, game::times(w.base_scale(), game::kDroppedPickupStartFactor.load(rdram)));
            w.set_at_rest(0);
            o->set_velocity(1, kPopSpeed);
            w.set_counter(0.0f);
            w.set_bounces_left(kBounces);
            w.set_fall_step(game::kGravity.load(rdram) / 4.0f);
            o->set_state(1);
            break;
        case 1:
            w.set_counter(w.counter() + 1.0f);
            set_scale(*o, sized(rdram, w, game::kDroppedPickupGrowFactor));
            if (w.counter() == kGrowFrames) {
                o->set_flags(o->flags() & ~obj::kDefeatMark);
                w.set_counter(kLieFrames);
                o->set_state(2);
            }
            break;
        case 2:
            if (w.counter() == 0.0f) {
                w.set_counter(kShrinkFrames);
                o->set_state(3);
            } else {
                w.set_counter(w.counter() - 1.0f);
            }
            break;
        case 3:
            w.set_counter(w.counter() - 1.0f);
            if (w.counter() == 0.0f) {
                game::free_object(rdram, ctx, slot);
                return;
            }
            set_scale(*o, sized(rdram, w, game::kDroppedPickupShrinkFactor));
            break;
        default:
            break;
    }
    const std::uint16_t type = o->type();
    if (type == game::types::kMusicPickup || type == game::types::kFreezePickup || type == game::types::kSpinnerPickup) {
        turn(rdram, ctx, *o);
    }
    const std::int16_t toucher = game::actors::contact(rdram, slot, 0);
    if (toucher != GameObject::kNoObject && !collect(rdram, ctx, slot, *o, toucher)) {
        return;
    }
    if (w.at_rest() != 0) {
        return;
    }
    if (!pk::meets_ground(rdram, ctx, *o, o->velocity(1))) {
        o->set_pos(1, o->pos(1) + o->velocity(1));
        o->set_velocity(1, o->velocity(1) - w.fall_step());
    } else if (w.bounces_left() == 0) {
        w.set_at_rest(1);
    } else {
        o->set_velocity(1, game::times(o->velocity(1), -0.5));
        w.set_bounces_left(w.bounces_left() - 1);
    }
}

// Spinning pickup of the music or the freeze: turns a degree a frame until touched.
void func_800380BC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace dropped_pickups;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x28);
    if (!o || o->state() != 0) {
        return;
    }
    turn(rdram, ctx, *o);
    const std::int16_t toucher = game::actors::contact(rdram, slot, 0);
    if (toucher == GameObject::kNoObject) {
        return;
    }
    if (o->type() == game::types::kMusicPickup) {
        start_special_music(rdram, ctx);
    } else if (o->type() == game::types::kFreezePickup) {
        start_freeze(rdram, ctx);
    } else {
        game::free_object(rdram, ctx, slot);
        return;
    }
    fly_to(rdram, ctx, slot, *o, toucher);
}

// Fly-to-collector step of a collected object: shrinks every frame while it drifts toward the
// object of its collector slot (20 units above it), and is freed once small enough.
void func_80039000(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace dropped_pickups;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x20);
    if (!o) {
        return;
    }
    const float s = game::times(o->scale(0), game::kCollectedShrinkFactor.load(rdram));
    set_scale(*o, s);
    if (recomp::f32_to_f64(s) < game::kCollectedEndScale.load(rdram)) {
        game::free_object(rdram, ctx, slot);
        return;
    }
    const game::DroppedPickupWords w(rdram, o->address());
    const auto t = obj::slot_object(rdram, w.collector(), __func__);
    if (!t) {
        return;
    }
    const double k = game::kCollectedPull.load(rdram);
    const float goal[3] = {t->pos(0), t->pos(1) + kCollectorHeight, t->pos(2)};
    for (std::uint32_t i = 0; i < 3; i++) {
        o->set_pos(i, game::plus_times(o->pos(i), goal[i] - o->pos(i), k));
    }
}
