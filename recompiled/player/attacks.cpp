// The player's attacks: the attack starts on land, in the air, in water and while flying (a new
// press of the attack action, the attack unlocked, fewer live projectiles than the type allows),
// the attacks in progress with their delayed projectile and repeat, the projectile of each of the
// eight character types, and the aim assist toward the nearest object in front. Game thread only,
// as mode handlers of the player dispatchers.
#include <cmath>
#include <optional>
#include <string>

#include "objects/draw_entries.hpp"
#include "player/player_common.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace pl = game::player;
namespace obj = game::objects;
using game::GameObject;
using game::PlayerObject;

namespace {
namespace attacks {

enum Mode : std::uint16_t { kCrouchAttack = 4, kAirAttack = 7, kAttack = 8, kWaterAttack = 14, kFlyingAttack = 18 };
enum Type : std::uint32_t { kType0, kType1, kType2, kType3, kType4, kType5, kStage2Form, kStage10Form, kTypeCount };

constexpr std::uint32_t kLastAttackStage = 12, kChannel = 1;
constexpr std::uint8_t kAttackSequence = 1;
constexpr float kTurnWhileAttacking = 0.35f, kMostSink = 6.0f, kCrouchSink = 4.0f, kFront = 10.0f;
constexpr std::uint32_t kOwnerSlots = 5;  // the live-projectile counts kept per player slot

struct Frame {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    const GameObject& o;
    const PlayerObject& w;
    std::uint32_t slot;
    std::uint32_t character;
};

std::optional<Frame> frame_of(std::uint8_t* rdram, RegisterContext* ctx, const pl::Player& p, std::uint32_t slot_word) {
    const std::int32_t slot = obj::slot_argument(slot_word);
    if (!obj::is_slot(slot)) {
        return std::nullopt;
    }
    return Frame{rdram, ctx, p.object, p.words, static_cast<std::uint32_t>(slot), p.character};
}

// The live projectiles of a player slot (a slot past the counted ones has none).
std::int32_t live_projectiles(std::uint8_t* rdram, std::uint32_t slot) {
    if (slot >= kOwnerSlots) {
        obj::report_once("player attack: a slot without a projectile count",
                         "player attack: slot " + std::to_string(slot) + " keeps no projectile count");
        return 0;
    }
    return game::kOwnerCounts.load(rdram, slot);
}

// Whether a new attack may start: a new press, the attack unlocked, room for a projectile.
bool may_start(const Frame& f) {
    return pl::hold(f.rdram, f.character, pl::kAttack) == 1 &&
           recomp::call<std::int32_t>(f.rdram, f.ctx, func_80075AF8, f.o.address()) != 0 &&
           live_projectiles(f.rdram, f.slot) < pl::params(f.rdram, f.o.type()).projectile_limit();
}

void fire(const Frame& f) {
    recomp::call<void>(f.rdram, f.ctx, func_800751DC, f.o.address(), f.slot, f.o.pos(1));
}

void start_land_or_air(const Frame& f) {
    if (!may_start(f)) {
        return;
    }
    f.w.set_attack_delay(pl::params(f.rdram, f.o.type()).attack_delay());
    if (f.w.grounded() != 0) {
        if (pl::hold(f.rdram, f.character, pl::kCrouch) != 0 && f.o.type() != kStage2Form) {
            f.o.set_player_mode(kCrouchAttack);
            f.o.set_anim_id(8);
        } else {
            f.o.set_player_mode(kAttack);
            f.o.set_anim_id(6);
        }
    } else {
        f.o.set_player_mode(kAirAttack);
        f.o.set_anim_id(9);
    }
    f.o.set_anim_countdown(0);
    pl::start_sequence(f.w, kAttackSequence);
    f.o.set_anim_frame(0);
}

void start_in_water(const Frame& f) {
    if (!may_start(f)) {
        return;
    }
    f.o.set_player_mode(kWaterAttack);
    f.o.set_anim_id(15);
    f.o.set_anim_frame(0);
    f.o.set_anim_countdown(0);
    fire(f);
    f.w.set_gravity_step(0.0f);
    pl::play_type_sound(f.rdram, f.ctx, game::kAttackSounds, f.o.type(), kChannel);
    pl::start_sequence(f.w, kAttackSequence);
}

void start_flying(const Frame& f) {
    if (!may_start(f)) {
        return;
    }
    f.o.set_anim_countdown(0);
    f.o.set_player_mode(kFlyingAttack);
    f.o.set_anim_id(20);
    f.o.set_anim_frame(0);
    fire(f);
    pl::play_type_sound(f.rdram, f.ctx, game::kAttackSounds, f.o.type(), kChannel);
    pl::start_sequence(f.w, kAttackSequence);
}

// One frame of an attack in progress: turning (types 0 and 1), the delayed projectile, the repeat.
void in_progress(const Frame& f, void (*restart)(const Frame&)) {
    const std::uint32_t type = f.o.type();
    if (pl::stick(f.rdram, f.character).deflected() != 0 && (type == kType0 || type == kType1)) {
        recomp::call<void>(f.rdram, f.ctx, func_8007E570, f.o.address(), kTurnWhileAttacking);
    }
    if (f.w.attack_delay() != 0) {
        f.w.set_attack_delay(static_cast<std::int16_t>(f.w.attack_delay() - 1));
        if (f.w.attack_delay() == 0) {
            fire(f);
            pl::play_type_sound(f.rdram, f.ctx, f.o.player_mode() == kAirAttack ? game::kAirAttackSounds : game::kAttackSounds, f.o.type(), kChannel);
        }
    }
    if (pl::params(f.rdram, type).attack_repeat() < f.o.anim_frames()) {
        restart(f);
    }
}

struct Spawner {
    const Frame& f;
    float x, y, z, sn, cs;

    // A projectile facing the character's heading: its slot or -1.
    std::int32_t spawn(game::ShadowChild shadow, std::uint32_t type, float px, float py, float pz) const {
        return game::spawn_slot(f.rdram, f.ctx, game::kinds::kProjectiles, type, {px, py, pz, 0.0f, f.w.heading()}, shadow);
    }
    std::int32_t shadow(std::uint32_t type, float px, float py, float pz) const {
        return spawn(game::ShadowChild::kWith, type, px, py, pz);
    }
    // A shadow spawn at the front point, at height `crouched` in mode 4 and `standing` otherwise.
    std::int32_t front(std::uint32_t type, float crouched, float standing) const {
        const float d = f.o.player_mode() == kCrouchAttack ? crouched : standing;
        return shadow(type, x + kFront * sn, y + d, z + kFront * cs);
    }
};

void aim(const Frame& f, float half_width, float range) {
    const std::int32_t bearing = recomp::call<std::int32_t>(f.rdram, f.ctx, func_80075FB0, f.o.address(), half_width, range);
    if (bearing != -1) {
        f.w.set_heading(recomp::s32_to_f32(bearing));
    }
}

// The set-up of type 2's partner pair: the partner, the first's draw entry, its launch.
void pair(const Spawner& s, const GameObject& first, std::int32_t first_slot) {
    const Frame& f = s.f;
    const std::int32_t partner = s.shadow(29, first.pos(0), first.pos(1), first.pos(2));
    first.set_vars(3, static_cast<std::uint32_t>(obj::is_slot(partner) ? partner : -1));
    game::set_behaviour(s.f.rdram, s.f.ctx, first_slot, game::address_of::func_8002E250);
    if (const auto entry = obj::object_entry(f.rdram, first, 0)) {
        entry->set_contact_shape(2);
        entry->set_contact_size(0, 30.0f);
    }
    const float g = pl::gravity(f.rdram);
    first.set_velocity(1, g * 0.5f + (f.o.player_mode() == kCrouchAttack ? 6.0f : 12.0f));
}

void satellites(const Spawner& s, float heading) {
    const Frame& f = s.f;
    for (std::uint32_t i = 0; i < 4; i++) {
        const std::int32_t slot = s.shadow(301, s.x, s.y + 20.0f, s.z);
        if (const auto sat = obj::slot_object(f.rdram, slot, "func_800751DC")) {
            sat->set_vars(1, f.slot);
            const float angle = game::wrap_angle(f.rdram, f.ctx, 45.0f + heading + 90.0f * recomp::u32_to_f32(i));
            sat->set_vars(3, recomp::float_bits(angle));
            game::set_behaviour(s.f.rdram, s.f.ctx, slot, game::address_of::func_8002E7F8);
        }
    }
}

void projectile(const Frame& f, float y) {
    const float h0 = f.w.heading();
    const float r = game::radians(f.rdram, h0, game::kProjectileRadians);
    const float sn = game::sine(f.rdram, f.ctx, r), cs = game::cosine(f.rdram, f.ctx, r);
    const Spawner s{f, f.o.pos(0), y, f.o.pos(2), sn, cs};
    const std::uint32_t type = f.o.type();
    std::int32_t slot = -1;
    switch (type) {
    case kType0:
        aim(f, 20.0f, 400.0f);
        slot = s.front(305, 10.0f, 15.0f);
        break;
    case kType1:
        aim(f, 15.0f, 600.0f);
        slot = s.front(300, 20.0f, 25.0f);
        break;
    case kType2:
        slot = s.front(28, 10.0f, 15.0f);
        if (const auto first = obj::slot_object(f.rdram, slot, "func_800751DC")) {
            pair(s, *first, slot);
        }
        break;
    case kType3:
        slot = s.front(300, 12.0f, 15.0f);
        if (const auto shot = obj::slot_object(f.rdram, slot, "func_800751DC")) {
            game::set_behaviour(s.f.rdram, s.f.ctx, slot, game::address_of::func_8002E5F0);
            shot->set_flags(shot->flags() | obj::kHidden);
            game::free_object(f.rdram, f.ctx, static_cast<std::uint32_t>(std::int32_t{shot->child()}));
            shot->set_child(-1);
        }
        break;
    case kType4:
        slot = s.spawn(game::ShadowChild::kWithout, game::types::kWeapon, s.x, s.y + 20.0f, s.z);
        if (const auto shot = obj::slot_object(f.rdram, slot, "func_800751DC")) {
            game::set_behaviour(s.f.rdram, s.f.ctx, slot, game::address_of::func_8002EA24);
            shot->set_flags(shot->flags() | obj::kHidden);
            satellites(s, f.w.heading());
        }
        break;
    case kType5:
        slot = s.front(306, 20.0f, 25.0f);
        if (obj::is_slot(slot)) {
            game::set_behaviour(s.f.rdram, s.f.ctx, slot, game::address_of::func_8002ECD0);
        }
        break;
    case kStage2Form:
        if (const std::int32_t shot_slot = s.spawn(game::ShadowChild::kWithout, game::types::kWeapon, s.x, s.y + 20.0f, s.z);
            const auto shot = obj::slot_object(f.rdram, shot_slot, "func_800751DC")) {
            shot->set_flags(shot->flags() | obj::kHidden);
            game::set_behaviour(s.f.rdram, s.f.ctx, shot_slot, game::address_of::func_80078DB0);
            shot->set_vars(2, f.slot);
        }
        return;  // its owner word is +0xA8, set above
    case kStage10Form: {
        const float a = game::radians(f.rdram, f.w.aim_angle(), game::kProjectileRadians);
        const float asn = game::sine(f.rdram, f.ctx, a), acs = game::cosine(f.rdram, f.ctx, a);
        slot = s.spawn(game::ShadowChild::kWithout, game::types::kFlame, s.x + kFront * asn, s.y + 35.0f, s.z + kFront * acs);
        if (const auto shot = obj::slot_object(f.rdram, slot, "func_800751DC")) {
            game::set_scale(f.rdram, f.ctx, static_cast<std::uint32_t>(slot), 0.1f);
            game::set_behaviour(s.f.rdram, s.f.ctx, slot, game::address_of::func_80078BA0);
            const PlayerObject words(f.rdram, shot->address());
            words.set_lifetime(0);
            words.set_aim_angle(f.w.aim_angle());
        }
        break;
    }
    default:
        return;
    }
    if (const auto shot = obj::slot_object(f.rdram, slot, "func_800751DC")) {
        shot->set_vars(1, f.slot);
    }
}

// The bearing of the nearest object of slots 20 to 39 inside the cone, or -1.
std::int32_t aim_assist(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, float w, float range) {
    const float h = PlayerObject(rdram, o.address()).heading();
    float lo = h - w, hi = h + w;
    bool wrapped = false;
    if (lo < 0.0f) {
        lo = h + w;
        hi = h - w + 360.0f;
        wrapped = true;
    } else if (hi >= 360.0f) {
        lo = h + w - 360.0f;
        hi = h - w;
        wrapped = true;
    }
    float best = range;
    std::int32_t result = -1;
    for (std::uint32_t slot = 20; slot < 40; slot++) {
        const GameObject t = GameObject::element(rdram, game::kGameObjects, slot);
        if ((t.flags() & obj::kCulled) != 0 || t.in_use() == 0) {
            continue;
        }
        const auto b = game::vector_heading(rdram, ctx, recomp::trunc_to_s32(t.pos(2) - o.pos(2)),
                                            recomp::trunc_to_s32(t.pos(0) - o.pos(0)));
        const float bf = recomp::s32_to_f32(b);
        if ((lo <= bf && bf <= hi) == wrapped) {
            continue;
        }
        const float dy = o.pos(1) - t.pos(1), dx = o.pos(0) - t.pos(0), dz = o.pos(2) - t.pos(2);
        const float d = game::square_root(rdram, ctx, dy * dy + dx * dx + dz * dz);
        if (d < best) {
            best = d;
            result = b;
        }
    }
    return result;
}

}  // namespace attacks
}  // namespace

namespace at = attacks;

namespace {
// Runs one of the attack functions for player a0, slot a1.
void with_player(std::uint8_t* rdram, RegisterContext* ctx, const char* name, void (*run)(const at::Frame&)) {
    const auto [address, slot_word] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    if (const auto p = pl::player_at(rdram, address, name)) {
        if (const auto f = at::frame_of(rdram, ctx, *p, slot_word)) {
            run(*f);
        }
    }
}
}  // namespace

// Attack start on land or in the air (modes 0 to 3, 5 and 6) of player a0, slot a1.
void func_80074EE0(std::uint8_t* rdram, RegisterContext* ctx) { with_player(rdram, ctx, "func_80074EE0", at::start_land_or_air); }

// Attack start in water (modes 12 and 13): the projectile leaves at once.
void func_80074FF8(std::uint8_t* rdram, RegisterContext* ctx) { with_player(rdram, ctx, "func_80074FF8", at::start_in_water); }

// Attack start while flying (mode 16): the projectile leaves at once.
void func_800750EC(std::uint8_t* rdram, RegisterContext* ctx) { with_player(rdram, ctx, "func_800750EC", at::start_flying); }

// An attack in progress on land or in the air (modes 4, 7, 8).
void func_80075BD8(std::uint8_t* rdram, RegisterContext* ctx) {
    with_player(rdram, ctx, "func_80075BD8", [](const at::Frame& f) { at::in_progress(f, at::start_land_or_air); });
}

// A flying attack in progress (mode 18).
void func_80075D0C(std::uint8_t* rdram, RegisterContext* ctx) {
    with_player(rdram, ctx, "func_80075D0C", [](const at::Frame& f) { at::in_progress(f, at::start_flying); });
}

// A water attack in progress (mode 14), with its slow sinking (faster with the crouch action held).
void func_80075E0C(std::uint8_t* rdram, RegisterContext* ctx) {
    with_player(rdram, ctx, "func_80075E0C", [](const at::Frame& f) {
        at::in_progress(f, at::start_in_water);
        float k = game::kWaterAttackSink.load(f.rdram);
        if (pl::hold(f.rdram, f.character, pl::kCrouch) != 0) {
            k *= at::kCrouchSink;
        }
        if (at::kMostSink > f.w.gravity_step()) {
            f.w.set_gravity_step(f.w.gravity_step() + k);
        }
        f.w.set_displacement(1, f.w.displacement(1) + (f.o.velocity(1) - f.w.gravity_step()) * f.o.scale(1));
        f.o.set_velocity(1, game::times(f.o.velocity(1), game::kWaterAttackDamping.load(f.rdram)));
    });
}

// Whether player a0's attack is unlocked: 1 or 0 (no attacks past stage 12; types 0 to 4 need
// their progress bit).
void func_80075AF8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x08);
    std::int32_t unlocked = 0;
    const auto o = obj::object_at(rdram, address, "func_80075AF8");
    const game::PlayerPlayState play(rdram, game::kPlayState);
    if (o && play.stage() <= at::kLastAttackStage) {
        const std::uint32_t type = o->type();
        if (type <= at::kType4) {
            unlocked = static_cast<std::int32_t>((play.progress_low() >> type) & 1);
        } else if (type < at::kTypeCount) {
            unlocked = 1;
        }
    }
    recomp::set_result(ctx, unlocked);
}

// Spawns the projectile of player a0 (slot a1) at height a2, by the character type.
void func_800751DC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address, slot_word, y] = recomp::args<std::uint32_t, std::uint32_t, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x70);
    if (const auto p = pl::player_at(rdram, address, "func_800751DC")) {
        if (const auto f = at::frame_of(rdram, ctx, *p, slot_word)) {
            at::projectile(*f, y);
        }
    }
}

// The aim assist of player a0: the bearing in whole degrees of the nearest object of slots 20 to 39
// within a1 degrees of its heading and nearer than a2, or -1.
void func_80075FB0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address, half_width, range] = recomp::args<std::uint32_t, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x58);
    const auto o = obj::object_at(rdram, address, "func_80075FB0");
    recomp::set_result(ctx, o ? at::aim_assist(rdram, ctx, *o, half_width, range) : -1);
}
