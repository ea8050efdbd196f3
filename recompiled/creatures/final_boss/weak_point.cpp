// The final boss's weak point: the target slot held on a circle before the boss. Damage it takes
// passes to the boss's hit points, followed by an 80-frame cooldown in which further hits are
// discarded; it is out of the contact pass while the boss jumps or rages. When the boss reaches
// its ending it takes over part of the finale: a crackling column of lightning with random
// coloured lights and bursts of debris, then the scene's lighting and a slow sound loop.
// Behaviour callback (a0 = slot), game thread only.
#include <cstdint>
#include <optional>

#include "creatures/final_boss/part_steps.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace weak_point {

namespace fp = game::final_boss_parts;
namespace bs = game::boss_steps;
namespace cr = game::behaviours;
namespace obj = game::objects;
using game::GameObject;
using game::WeakPoint;

constexpr std::int32_t kWatching = 1, kEndingWait = 2, kColumn = 3, kDebris = 4, kDarkening = 5, kSoundLoop = 6, kDone = 7;

constexpr std::int32_t kCooldown = 80;
constexpr std::uint32_t kIntangible = obj::kDefeatMark;
constexpr std::uint32_t kFirstDebris = game::address_of::func_8004F0B0, kLaterDebris = game::address_of::func_8004ED68;
constexpr std::int32_t kEndingWaitFrames = 180, kColumnFrames = 180, kDebrisFrames = 60, kDarkFrames = 540, kFirstLoop = 390,
                       kLoop = 300;
constexpr float kColumnHeight = 500.0f;
constexpr std::int32_t kBossEndingFrom = 900, kBossEndingTo = 950, kBossLastAct = 908;

struct WeakSpot {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject o;
    WeakPoint w;

    std::int32_t filtered(const GameObject& target, std::int32_t value) const {
        return zentorik::cheats::filter_health_store(rdram, target.hit_points_address(), value);
    }
    void rest() const { o.set_hit_points(filtered(o, WeakPoint::kRestingHitPoints)); }
    // Counts word 1 down; true when it ran out (the stored value is 0 or less).
    bool ran_out() const { return bs::run_out(rdram, w.countdown_address()); }
    std::optional<cr::SlotObject> spawn_hit() const {
        return game::spawn(rdram, ctx, "func_80063D00", game::kinds::kEffects, game::types::kHitPuff, {o.pos(0), o.pos(1), o.pos(2)});
    }

    // What the weak point took since it last rested goes to the boss (never below 0), and a hit
    // effect marks it; the weak point rests again for the cooldown.
    void pass_damage(const GameObject& boss) const {
        const std::int32_t b = boss.hit_points();
        if (b > 0) {
            const std::int32_t sum = o.hit_points() + b - WeakPoint::kRestingHitPoints;
            boss.set_hit_points(filtered(boss, sum));
            if (sum < 0) {
                boss.set_hit_points(filtered(boss, 0));
            }
        }
        rest();
        // The hit effect just spawned is the slot kept from being culled (the game took that slot
        // from a word of the weak point's that nothing writes, and so marked slot 0).
        if (const auto hit = spawn_hit()) {
            fp::mark(hit->object, obj::kNeverCulled);
        }
        game::play_sound(rdram, ctx, 13, 2);
        w.set_countdown(kCooldown);
    }

    void watch(const GameObject& boss) const {
        if (!ran_out()) {
            rest();
        } else {
            bs::place_around(rdram, ctx, o, boss, boss.rotation(1), 50.0f, 90.0f);
            if (o.hit_points() == WeakPoint::kRestingHitPoints) {
                w.set_countdown(1);
            } else {
                pass_damage(boss);
            }
        }
        const std::int32_t s = boss.state();
        const bool intangible = (s >= 250 && s < 350) || (s >= 800 && s < 850);
        o.set_flags(intangible ? o.flags() | kIntangible : o.flags() & ~kIntangible);
        if (s >= kBossEndingFrom && s < kBossEndingTo) {
            w.set_countdown(kEndingWaitFrames);
            o.set_flags(o.flags() | kIntangible);
            o.set_state(kEndingWait);
        }
    }

    void ending_wait() const {
        if (ran_out()) {
            game::play_sound(rdram, ctx, 1, 2);
            game::GameLight::element(rdram, game::kLightRecords, 0).set_target_brightness(0.0f);
            game::GameLight::element(rdram, game::kLightRecords, 8).set_target_brightness(0.0f);
            w.set_countdown(kColumnFrames);
            o.set_state(kColumn);
        }
    }

    void column(std::int32_t jitter) const {
        fp::bolt(rdram, ctx, {o.pos(0), o.pos(1), o.pos(2)}, {o.pos(0), o.pos(1) + kColumnHeight, o.pos(2)}, jitter, 0x404010FF,
                 0x808020FF, 0xFFFF40FF);
    }
    // A light of records 1 to 3 in a random place within 200 of the weak point, in a random colour.
    void random_light() const {
        float offset[3];
        for (float& d : offset) {
            d = game::random_float_below(rdram, ctx, 400) - 200.0f;
        }
        const std::uint32_t r4 = game::random_number(rdram, ctx), r5 = game::random_number(rdram, ctx), r6 = game::random_number(rdram, ctx),
                            r7 = game::random_number(rdram, ctx);
        fp::light(rdram, ctx, static_cast<std::int32_t>(r4 % 3 + 1), o.pos(0) + offset[0], o.pos(1) + offset[1],
                  o.pos(2) + offset[2], fp::channel(r5, 192, 63), fp::channel(r6, 96, 31), fp::channel(r7, 16, 15));
    }
    void debris(std::uint32_t callback) const {
        if (const auto d = spawn_hit()) {
            game::set_behaviour(rdram, ctx, d->slot, callback);
        }
    }

    void lightning() const {
        if (ran_out()) {
            w.set_countdown(kDebrisFrames);
            o.set_state(kDebris);
        }
        random_light();
        column(20);
        const std::int32_t c = w.countdown();
        if (c == 179 || c == 60 || c == 40) {
            game::play_sound(rdram, ctx, 30, 2);
            debris(kFirstDebris);
        }
    }

    void debris_burst() const {
        if (ran_out()) {
            game::play_sound(rdram, ctx, 28, 2);
            w.set_countdown(kDarkFrames);
            o.set_state(kDarkening);
        }
        if ((w.countdown() & 15) == 0) {
            game::play_sound(rdram, ctx, 13, 2);
        }
        if ((w.countdown() & 7) == 0) {
            debris(kLaterDebris);
        }
        column(30);
    }

    void darkening() const {
        if (!ran_out()) {
            return;
        }
        for (std::uint32_t n = 1; n <= 3; n++) {
            game::GameLight::element(rdram, game::kLightRecords, n).set_target_brightness(0.0f);
        }
        game::GameLight::element(rdram, game::kLightRecords, 0).set_target_brightness(180.0f);
        game::GameLight::element(rdram, game::kLightRecords, 8).set_target_brightness(180.0f);
        w.set_countdown(kFirstLoop);
        o.set_state(kSoundLoop);
    }

    void sound_loop(const GameObject& boss) const {
        if (boss.state() >= kBossLastAct) {
            o.set_state(kDone);
        }
        if (ran_out()) {
            game::play_sound(rdram, ctx, 2, 2);
            w.set_countdown(kLoop);
        }
    }
};

}  // namespace weak_point
}  // namespace

// The weak point: hides its model, passes its damage to the boss while watching the boss's state,
// and runs its part of the finale once the boss reaches its ending.
void func_80063D00(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace weak_point;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        fp::part_frame(rdram, ctx, slot, fp::kNoFrame);
        const WeakSpot p{rdram, ctx, slot, o, WeakPoint(rdram, o.address())};
        // The boss is needed only by the watch and the sound loop; a word naming no slot leaves
        // those states waiting (reported once).
        const auto boss = [&] { return fp::kept(rdram, game::BossPartOrders(rdram, o.address()).boss(), "func_80063D00"); };
        switch (o.state()) {
            case fp::kSetUp:
                p.w.set_countdown(1);
                o.set_state(kWatching);
                break;
            case kWatching:
                if (const auto b = boss()) {
                    p.watch(*b);
                }
                break;
            case kEndingWait:
                p.ending_wait();
                break;
            case kColumn:
                p.lightning();
                break;
            case kDebris:
                p.debris_burst();
                break;
            case kDarkening:
                p.darkening();
                break;
            case kSoundLoop:
                if (const auto b = boss()) {
                    p.sound_loop(*b);
                }
                break;
            case kDone:
            default:
                break;
        }
    });
}
