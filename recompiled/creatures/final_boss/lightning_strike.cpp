// The final boss's lightning strike: the part shrinks beside the boss, marks the ground under the
// current character, hangs a glowing target sphere 262 up over that spot and links itself to it
// with a crackling bolt; after 30 frames it jumps down to the ground point, lights it with a
// flickering blue light for 30 more frames of bolt, then shrinks away. The sphere pulses and
// shrinks on its own. Behaviour callbacks (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/final_boss/part_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace lightning_strike {

namespace fp = game::final_boss_parts;
namespace bs = game::boss_steps;
using game::GameObject;

constexpr std::int32_t kCharging = 1, kBolt = 2, kStrike = 3, kFade = 4;
constexpr std::int32_t kSpherePulsing = 0, kSphereShrinking = 1;

constexpr std::int32_t kPhaseFrames = 30, kSphereFrames = 60;
constexpr float kSphereHeight = 262.0f;
constexpr std::int16_t kSphereRenderMode = 20;
constexpr std::int32_t kSphereColour[3] = {32, 127, 255};
constexpr std::int32_t kUnreadWord = 4;

struct Strike {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject o;
    game::BossPartOrders orders;
    game::LightningStrike w;

    game::Point ground() const { return {w.ground(0), w.ground(1), w.ground(2)}; }

    // The ground point under the character (under the part itself when the character's record names
    // no slot) and the target sphere above it; the part then shrinks to the bolt's size.
    void launch() const {
        const auto p = fp::character(rdram, "func_80061B40");
        w.set_ground(0, p ? p->pos(0) : o.pos(0));
        w.set_ground(1, fp::kGround);
        w.set_ground(2, p ? p->pos(2) : o.pos(2));
        w.set_sphere_height(kSphereHeight);
        w.set_unknown_0xBC(kUnreadWord);
        for (std::uint32_t i = 0; i < 3; i++) {
            w.set_sphere_colour(i, kSphereColour[i]);
        }
        if (const auto s =
                game::spawn(rdram, ctx, "func_80061B40", game::kinds::kShots, game::types::kOrb, {w.ground(0), kSphereHeight, w.ground(2)}, game::ShadowChild::kWithout)) {
            const GameObject& sphere = s->object;
            const game::TargetSphere sw(rdram, sphere.address());
            sphere.set_default_render_mode(kSphereRenderMode);
            sphere.set_render_mode(kSphereRenderMode);
            fp::mark(sphere, game::objects::kNeverCulled);
            sw.set_base_scale(game::kTargetSphereScale.load(rdram));
            sw.set_strike(slot);
            game::set_scale(rdram, ctx, s->slot, sw.base_scale());
            game::set_behaviour(rdram, ctx, s->slot, game::address_of::func_80062508);
            sw.set_countdown(kSphereFrames);
            const auto byte = [&](std::uint32_t i) {
                return std::uint32_t{recomp::low_byte(static_cast<std::uint32_t>(w.sphere_colour(i)))};
            };
            fp::set_colour(rdram, ctx, s->slot, byte(0), byte(1), byte(2), 255);
        }
        orders.set_scale(game::kStrikeBoltScale.load(rdram));
        game::set_scale(rdram, ctx, slot, 0.3f);
    }

    void charge() const {
        if (fp::charge(rdram, ctx, slot, o, orders, game::kStrikeShrink, game::kStrikeLaunchScale, 80.0f, 90.0f, "func_80061B40")) {
            launch();
            o.set_state(kBolt);
        }
        w.set_countdown(kPhaseFrames);
    }

    // The scale swells by the flicker at `flicker` on frames whose countdown has bit 1 set.
    void flicker(std::uint32_t flicker) const {
        game::set_scale(rdram, ctx, slot, (w.countdown() & 2) != 0 ? game::plus(orders.scale(), recomp::load_f64(rdram, flicker)) : orders.scale());
    }
    // The bolt from the part up to the target sphere's place.
    void bolt() const {
        fp::bolt(rdram, ctx, {o.pos(0), o.pos(1), o.pos(2)}, {w.ground(0), w.sphere_height(), w.ground(2)}, 80, 0x8080FFFF,
                 0x4040FFFF, 0x0000FFFF);
    }

    void hang() const {
        w.set_countdown(w.countdown() - 1);
        if (w.countdown() <= 0) {
            game::play_sound(rdram, ctx, 32, 2);
            w.set_countdown(kPhaseFrames);
            for (std::uint32_t i = 0; i < 3; i++) {
                o.set_pos(i, w.ground(i));
            }
            fp::flash_scene(rdram);
            fp::light(rdram, ctx, 1, w.ground(0), w.ground(1), w.ground(2), 32.0f, 127.0f, 255.0f);
            o.set_state(kStrike);
        }
        flicker(game::kStrikeBoltFlicker);
        bolt();
    }

    void strike() const {
        const std::uint32_t r1 = game::random_number(rdram, ctx), r2 = game::random_number(rdram, ctx), r3 = game::random_number(rdram, ctx);
        fp::light(rdram, ctx, 1, w.ground(0), w.ground(1), w.ground(2), fp::channel(r1, 32, 31), fp::channel(r2, 96, 31),
                  fp::channel(r3, 224, 31));
        w.set_countdown(w.countdown() - 1);
        if (w.countdown() <= 0) {
            o.set_state(kFade);
        }
        flicker(game::kStrikeFlicker);
        bolt();
    }

    void fade() const {
        orders.set_scale(game::times(orders.scale(), game::kStrikeFade.load(rdram)));
        game::set_scale(rdram, ctx, slot, orders.scale());
        if (bs::below(orders.scale(), game::kStrikeLeast.load(rdram))) {
            game::free_object(rdram, ctx, slot);
        }
    }
};

}  // namespace lightning_strike
}  // namespace

// The strike part: charge, bolt to the target sphere, strike on the ground point, fade.
void func_80061B40(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace lightning_strike;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const Strike s{rdram, ctx, slot, o, game::BossPartOrders(rdram, o.address()), game::LightningStrike(rdram, o.address())};
        switch (o.state()) {
            case fp::kSetUp:
                s.w.set_countdown(0);
                o.set_state(kCharging);
                break;
            case kCharging:
                s.charge();
                break;
            case kBolt:
                s.hang();
                break;
            case kStrike:
                s.strike();
                break;
            case kFade:
                s.fade();
                break;
            default:
                break;
        }
    });
}

// The target sphere: pulses for 60 frames (its scale swelling on the frames whose countdown has
// bit 1 set, and left so on the others), then shrinks away.
void func_80062508(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace lightning_strike;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::TargetSphere w(rdram, o.address());
        switch (o.state()) {
            case kSpherePulsing:
                w.set_countdown(w.countdown() - 1);
                if (w.countdown() <= 0) {
                    o.set_state(kSphereShrinking);
                }
                if ((w.countdown() & 2) != 0) {
                    game::set_scale(rdram, ctx, slot, game::plus(w.base_scale(), game::kTargetSphereFlicker.load(rdram)));
                }
                break;
            case kSphereShrinking:
                w.set_base_scale(game::times(w.base_scale(), game::kTargetSphereShrink.load(rdram)));
                game::set_scale(rdram, ctx, slot, w.base_scale());
                if (bs::below(w.base_scale(), game::kTargetSphereLeast.load(rdram))) {
                    game::free_object(rdram, ctx, slot);
                }
                break;
            default:
                break;
        }
    });
}
