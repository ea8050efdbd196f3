// The final boss's attacks with parts, run inside its frame (`final_boss.cpp`): the side attack,
// which releases one of three parts at its left or right hand, and the front attack, which
// releases one of six in front of it. The attack variant and the side come from the pattern;
// the boss makes, places and lights the part and hands it to the part's own behaviour. Game
// thread only.
#include <cstdint>
#include <optional>

#include "creatures/bosses/boss_steps.hpp"
#include "creatures/final_boss/final_boss.hpp"
#include "creatures/final_boss/part_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace final_boss_attacks {

namespace bs = game::boss_steps;
namespace obj = game::objects;
using namespace game::final_boss;
using game::GameObject;

constexpr std::int16_t kPartRenderMode = 20;
constexpr std::int32_t kSideRelease = 80, kFrontRelease = 119;
constexpr std::int32_t kSideTurnsAbove = 50, kFrontTurnsAbove = 70;
constexpr std::int32_t kWeakBelow = 11;  // the hit points below which the flame breath turns faster

struct Colour {
    std::uint32_t r, g, b;
};

// One part: its behaviour, kind and scale, where it goes on the circle around the boss, its light's
// colour and its own colour (none for a part that keeps the one its type gives).
struct Part {
    std::uint32_t callback;
    std::uint32_t kind;
    float scale;
    float radius, height;
    Colour light;
    std::optional<Colour> colour;
};

// Makes a part: spawned above the boss facing its way, told its boss, scale and (side parts) side,
// placed on the circle, handed to its behaviour and scaled; the part's light is set up at `at`
// (the part's place when given none). The part's slot; nothing for a full object table.
std::optional<std::int32_t> make_part(const Boss& b, const Part& p, float angle, std::optional<std::int32_t> side,
                                    std::uint32_t light, const float* at) {
    const GameObject& o = b.self;
    const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, p.kind, game::types::kOrb, {o.pos(0), o.pos(1) + 70.0f, o.pos(2), 0.0f, o.rotation(1)});
    const auto part = game::found_object(b.rdram, s, kName);
    if (!part) {
        return std::nullopt;
    }
    part->set_flags(part->flags() | obj::kNeverCulled);
    part->set_default_render_mode(kPartRenderMode);
    part->set_render_mode(part->default_render_mode());
    const game::BossPartOrders orders(b.rdram, part->address());
    orders.set_boss(b.slot);
    orders.set_scale(p.scale);
    if (side) {
        orders.set_side(*side);
    }
    bs::place_around(b.rdram, b.ctx, *part, o, angle, p.radius, p.height);
    game::set_behaviour(b.rdram, b.ctx, s, p.callback);
    game::set_scale(b.rdram, b.ctx, s, orders.scale());
    const float x = at ? at[0] : part->pos(0), y = at ? at[1] : part->pos(1), z = at ? at[2] : part->pos(2);
    bs::light_on(b.rdram, b.ctx, light, x, y, z, recomp::u32_to_f32(p.light.r), recomp::u32_to_f32(p.light.g),
                 recomp::u32_to_f32(p.light.b));
    return s;
}

void give_colour(const Boss& b, std::int32_t part, const Part& p) {
    if (p.colour) {
        b.colour(part, p.colour->r, p.colour->g, p.colour->b, 255);
    }
}

// ---- the side attack -----------------------------------------------------------------------------

// The three side parts by variant: the charging orb and the two flares.
std::optional<Part> side_part(std::int32_t variant) {
    switch (variant) {
        case 0: return Part{game::address_of::func_8005F53C, 6, 1.0f, 80.0f, 90.0f, {170, 140, 127}, Colour{255, 127, 32}};
        case 1: return Part{game::address_of::func_80060624, 6, 1.0f, 80.0f, 90.0f, {255, 255, 255}, std::nullopt};
        case 2: return Part{game::address_of::func_80060C5C, 6, 1.0f, 80.0f, 90.0f, {255, 255, 255}, std::nullopt};
        default: return std::nullopt;
    }
}

// The part 40 degrees to the side of the boss's facing (yaw + 320 or + 400, not wrapped: the
// angle the part itself rides at), lit by light record side + 1 (its words are set only for one
// of the nine records; another is reported once).
void release_side_part(const Boss& b) {
    const auto p = side_part(b.w.attack_variant());
    if (!p) {
        return;
    }
    const std::int32_t side = b.w.side();
    const std::int32_t light = side + 1;
    const auto part = make_part(b, *p, fp::side_angle(side, b.self.rotation(1)), side, static_cast<std::uint32_t>(light), nullptr);
    if (!part) {
        return;
    }
    if (const auto l = fp::light_record(b.rdram, light, kName)) {
        l->set_target_brightness(0.0f);
        l->set_fade_step(3.0f);
    }
    give_colour(b, *part, *p);
}

void side_attack(const Boss& b) {
    switch (b.w.side()) {
        case 0:
            game::set_animation(b.rdram, b.ctx, b.slot, 5);
            b.w.set_countdown(90);
            break;
        case 1:
            game::set_animation(b.rdram, b.ctx, b.slot, 4);
            b.w.set_countdown(83);
            break;
        default:
            break;
    }
    b.damp(game::kFinalBossSideStartDamping);
    b.go(kSideAttackRun);
    game::move_by_velocity(b.rdram, b.ctx, b.slot);
}

void side_attack_run(const Boss& b) {
    if (b.run_out()) {
        b.go(kToReady);
    }
    const std::int32_t c = b.w.countdown();
    if (c > kSideTurnsAbove) {
        b.turn(16.0f);
    }
    if (c == kSideRelease) {
        release_side_part(b);
    }
    b.damp(game::kFinalBossSideDamping);
    game::move_by_velocity(b.rdram, b.ctx, b.slot);
}

// ---- the front attack ----------------------------------------------------------------------------

// The six front parts by variant: the lightning, the charging orbs, the spark fan, the twin beams,
// the flame breath and the ground ring.
std::optional<Part> front_part(std::int32_t variant) {
    switch (variant) {
        case 0: return Part{game::address_of::func_80061B40, 5, 1.0f, 80.0f, 90.0f, {32, 127, 255}, Colour{32, 127, 255}};
        case 1: return Part{game::address_of::func_8005FC44, 6, 2.5f, 80.0f, 90.0f, {255, 127, 64}, Colour{255, 200, 64}};
        case 2: return Part{game::address_of::func_80061438, 6, 2.5f, 80.0f, 90.0f, {127, 200, 255}, Colour{127, 200, 255}};
        case 3: return Part{game::address_of::func_80062610, 5, 1.0f, 80.0f, 90.0f, {230, 230, 64}, Colour{230, 230, 64}};
        case 4: return Part{game::address_of::func_80062D58, 5, 1.0f, 60.0f, 110.0f, {230, 230, 64}, Colour{230, 230, 64}};
        case 5: return Part{game::address_of::func_80063068, 5, 1.0f, 60.0f, 110.0f, {64, 230, 64}, Colour{64, 230, 64}};
        default: return std::nullopt;
    }
}

constexpr std::uint32_t kFrontLight = 1;
constexpr std::int32_t kFlameBreath = 4;

// The part straight ahead, lit by light record 1 below the boss.
void release_front_part(const Boss& b) {
    const auto p = front_part(b.w.attack_variant());
    if (!p) {
        return;
    }
    const GameObject& o = b.self;
    const float at[3] = {o.pos(0), o.pos(1) - 30.0f, o.pos(2)};
    const auto part = make_part(b, *p, o.rotation(1), std::nullopt, kFrontLight, at);
    if (!part) {
        return;
    }
    const game::GameLight l = b.light(kFrontLight);
    l.set_brightness(0.0f);
    l.set_target_brightness(255.0f);
    l.set_fade_step(7.0f);
    give_colour(b, *part, *p);
}

void front_attack(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 3);
    b.damp(game::kFinalBossFrontStartDamping);
    b.w.set_countdown(120);
    game::move_by_velocity(b.rdram, b.ctx, b.slot);
    b.go(kFrontAttackRun);
}

// The flame breath also follows the character through the attack, faster once the boss is weak.
void front_attack_run(const Boss& b) {
    if (b.run_out()) {
        b.go(kToReady);
    }
    const std::int32_t c = b.w.countdown();
    if (c > kFrontTurnsAbove) {
        b.turn(16.0f);
    }
    if (c == kFrontRelease) {
        release_front_part(b);
    }
    if (b.w.attack_variant() == kFlameBreath) {
        b.turn(b.self.hit_points() < kWeakBelow ? 32.0f : 28.0f);
    }
    b.damp(game::kFinalBossFrontDamping);
    game::move_by_velocity(b.rdram, b.ctx, b.slot);
}

}  // namespace final_boss_attacks
}  // namespace

namespace game::final_boss {

bool run_attack(const Boss& b) {
    using namespace final_boss_attacks;
    switch (b.state()) {
        case kSideAttack: side_attack(b); break;
        case kSideAttackRun: side_attack_run(b); break;
        case kFrontAttack: front_attack(b); break;
        case kFrontAttackRun: front_attack_run(b); break;
        default: return false;
    }
    return true;
}

}  // namespace game::final_boss
