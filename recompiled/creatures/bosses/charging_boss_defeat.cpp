// The charging boss's rage and defeat, and the glowing orb it raises while it dies. The rage turns
// the scene camera on the boss, which stamps and turns toward the player while its colour shifts,
// speaks, and fights on in its second phase. The defeat marks the boss beaten, darkens the scene,
// shows a message among blue lightning, raises the boss with the orb in a storm of green rays,
// bursts it in yellow rays and a flash, and then hands the slot to the scene exit or leaves a
// reward. Behaviour callbacks, game thread only.
#include <cstdint>
#include <optional>

#include "creatures/bosses/charging_boss.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace game::charging_boss {

namespace {
namespace charging_boss_defeat {

constexpr std::uint32_t kEndingSwitches = 16;  // the PlayState value whose bit 0x400 chooses the ending
constexpr std::uint16_t kRewardEnding = 0x400;
constexpr std::int32_t kExitNumber = 12;
// +0xE8 while the defeat message has closed and no orb could be spawned yet: the spawn is tried
// again every frame, and the rise waits for the orb.
constexpr std::int32_t kOrbPending = -1;

game::DefeatOrb orb_words(const GameObject& orb) { return game::DefeatOrb(orb.rdram(), orb.address()); }

void place_lights(const Boss& b, game::Point at, float red, float green, float blue) {
    recomp::call<void>(b.rdram, b.ctx, func_80022528, 1u, static_cast<std::uint32_t>(GameLight::kPoint), at.x, at.y, at.z, red, green,
                       blue);
}
void light_off(const Boss& b) { recomp::call<void>(b.rdram, b.ctx, func_8002263C, 1u); }

void triangle(const Boss& b, game::Point p1, game::Point p2, game::Point p3, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3) {
    recomp::call<void>(b.rdram, b.ctx, func_800269EC, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, p3.x, p3.y, p3.z, c1, c2, c3);
}


// ---- the rage

void rage_wait(const Boss& b) {
    if (!game::stop_character(b.rdram, b.ctx)) {
        return;
    }
    if (b.horizontal_velocity_below(kChargingBossRageRest.load(b.rdram))) {
        gb::place_boss_camera(b.rdram, b.ctx, b.player, b.slot, {10.0f, 80.0f, 15.0f, 50.0f, 50.0f, 30.0f, 120.0f});
        game::set_animation(b.rdram, b.ctx, b.slot, 1);
        b.w.set_counter(120);
        b.go(kRageStamp);
    }
    b.scale_horizontal_velocity(kChargingBossRageDamping.load(b.rdram));
}

void rage_stamp(const Boss& b) {
    const std::int32_t c = b.tick();
    gb::glide_step(b.rdram, b.ctx);
    if (c <= 0) {
        b.go(kRageTurn);
    }
}

// Turns toward the player while the green and blue bytes come down to 128.
void rage_turn(const Boss& b) {
    b.turn_to_player(16.0f);
    for (const std::uint32_t i : {2u, 1u}) {
        if (b.self.colour(i) > 128) {
            b.self.set_colour(i, static_cast<std::uint8_t>(b.self.colour(i) - 1));
        }
    }
    if (b.self.colour(2) == 128 && b.self.colour(1) == 128 && b.diff > -10.0f && b.diff < 10.0f) {
        game::set_animation(b.rdram, b.ctx, b.slot, 0);
        b.go(kRageMessageStart);
    }
}

void rage_message_start(const Boss& b) {
    gb::place_message_window(b.rdram);
    b.go(kRageMessage);
}

void rage_message(const Boss& b) {
    const auto number = static_cast<std::uint32_t>(4 + (b.w.greeting() & 1));
    if (gb::message_open(b.rdram, b.ctx, kMessageGroup, number)) {
        return;
    }
    game::restore_message_window(b.rdram);
    b.set_player_suspended(false);
    b.self.set_word08(kOpenBits);
    gb::hold_camera(b.rdram, false);
    b.go(kToFight);
}

// ---- the defeat

void defeat_wait(const Boss& b) {
    if (!game::stop_character(b.rdram, b.ctx)) {
        return;
    }
    gb::mark_progress(b.rdram, gb::kBossDefeated);
    b.self.set_flags(b.self.flags() | objects::kDefeatMark);
    if (b.tick() <= 0) {
        gb::place_boss_camera(b.rdram, b.ctx, b.player, b.slot, {10.0f, 70.0f, 5.0f, 50.0f, 50.0f, 0.0f, 90.0f});
        b.w.set_counter(90);
        b.w.set_spark_pause(0);
        gb::place_message_window(b.rdram);
        b.go(kDefeatGlide);
    }
    gb::set_scene_light_target(b.rdram, 70.0f);
}

void defeat_glide(const Boss& b) {
    const std::int32_t c = b.tick();
    gb::hold_camera(b.rdram, true);
    gb::glide_step(b.rdram, b.ctx);
    if (c <= 0) {
        b.go(kDefeatMessage);
    }
}

// A blue bolt climbing from a random point near the boss as a chain of thin triangles, lit by light 1.
void bolt(const Boss& b) {
    const float dx = game::random_float_below(b.rdram, b.ctx, 40) - 20.0f;
    const float dy = game::random_float_below(b.rdram, b.ctx, 20);
    const float dz = game::random_float_below(b.rdram, b.ctx, 40) - 20.0f;
    const std::uint32_t n = game::random_below(b.rdram, b.ctx, 5) + 13;
    game::Point s{b.self.pos(0) + dx, b.self.pos(1) + dy, b.self.pos(2) + dz};
    place_lights(b, s, 16.0f, 16.0f, 208.0f);
    game::play_sound(b.rdram, b.ctx, 30, gb::kSpawnChannel);
    for (std::uint32_t i = 0; i < n; i++) {
        const float sx = game::random_float_below(b.rdram, b.ctx, 80) - 40.0f;
        const float sy = game::random_float_below(b.rdram, b.ctx, 15) + 15.0f;
        const float sz = game::random_float_below(b.rdram, b.ctx, 80) - 40.0f;
        const game::Point tip{s.x + sx, s.y + sy, s.z + sz};
        triangle(b, {s.x + 1.0f, s.y + 1.0f, s.z + 1.0f}, s, tip, 0x9090D0FF, 0x9090D0FF, 0x1010D0FF);
        s = tip;
    }
}

// The bolt every frame, broken by dark pauses of up to 18 frames.
void spark_flicker(const Boss& b) {
    const ChargingBoss& w = b.w;
    if ((game::random_number(b.rdram, b.ctx) & 0x1FF) < 40 && w.spark_pause() == 0) {
        w.set_spark_pause(static_cast<std::int32_t>(game::random_below(b.rdram, b.ctx, 20)));
    }
    if (w.spark_pause() == 0) {
        bolt(b);
        return;
    }
    w.set_spark_pause(w.spark_pause() - 1);
    if (w.spark_pause() == 0) {
        bolt(b);
    } else {
        light_off(b);
    }
}

// Raises the orb at the boss's place; false while its kind is full.
bool raise_orb(const Boss& b) {
    const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kHitPuff, gb::position(b.self));
    const auto orb = game::found_object(b.rdram, s, kName);
    if (!orb) {
        b.w.set_orb(kOrbPending);
        return false;
    }
    game::install(b.rdram, b.ctx, s, address_of::func_80052060);
    b.w.set_orb(s);
    orb_words(*orb).set_orb_size(kChargingBossOrbStartSize.load(b.rdram));
    return true;
}

void defeat_message(const Boss& b) {
    const bool message_closed = b.w.orb() == kOrbPending;
    if (!message_closed) {
        const auto number = static_cast<std::uint32_t>(6 + (b.w.greeting() & 1));
        if (!gb::message_open(b.rdram, b.ctx, kMessageGroup, number)) {
            gb::set_updates(b.rdram, false);
            game::restore_message_window(b.rdram);
            if (raise_orb(b)) {
                b.w.set_move_speed(0.0f);
                gb::hold_camera(b.rdram, false);
                b.go(kRising);
                b.set_player_suspended(false);
            }
        }
    } else if (raise_orb(b)) {
        b.w.set_move_speed(0.0f);
        gb::hold_camera(b.rdram, false);
        b.go(kRising);
        b.set_player_suspended(false);
    }
    spark_flicker(b);
    gb::hold_camera(b.rdram, true);
}

// The rays of the rise and the burst: from a jittered base round the boss to a tip in a random
// direction; light 1 ends at the last tip.
struct Rays {
    std::uint32_t count;
    std::uint32_t degrees;  // the double that turns whole degrees into the sine's unit
    bool random_length;
    std::uint32_t jitter;
    std::uint32_t base_colour, tip_colour;
};
constexpr Rays kGreenRays{30, kChargingBossGreenRayDegrees, false, 5, 0x90D090FF, 0x20D020FF};
constexpr Rays kYellowRays{50, kChargingBossYellowRayDegrees, true, 30, 0xD0D090FF, 0xD0D020FF};

game::Point draw_rays(const Boss& b, const Rays& rays, float orb_size) {
    const double k = recomp::load_f64(b.rdram, rays.degrees);
    const float x = b.self.pos(0), y = b.self.pos(1), z = b.self.pos(2);
    game::Point tip{x, y, z};
    for (std::uint32_t i = 0; i < rays.count; i++) {
        const float a = game::times(game::random_float_below(b.rdram, b.ctx, 360), k);
        const float c = game::times(game::random_float_below(b.rdram, b.ctx, 360), k);
        const float length = rays.random_length ? (game::random_float_below(b.rdram, b.ctx, 200) + 200.0f) * orb_size : orb_size * 100.0f;
        const float sin_a = game::sine(b.rdram, b.ctx, a);
        const float cos_a = game::cosine(b.rdram, b.ctx, a);
        const float sin_b = game::sine(b.rdram, b.ctx, c);
        const float cos_b = game::cosine(b.rdram, b.ctx, c);
        float j[6];
        for (float& v : j) {
            v = game::random_float_below(b.rdram, b.ctx, rays.jitter);
        }
        tip = {x + sin_a * cos_b * length, y + sin_b * length, z + cos_a * cos_b * length};
        triangle(b, {x + j[0], y + j[1], z + j[2]}, {x - j[3], y - j[4], z - j[5]}, tip, rays.base_colour, rays.base_colour,
                 rays.tip_colour);
    }
    return tip;
}

void rising(const Boss& b) {
    const ChargingBoss& w = b.w;
    if (b.self.colour(3) != 0) {
        b.self.set_colour(3, static_cast<std::uint8_t>(b.self.colour(3) - 1));
    }
    const auto orb = game::objects::slot_object(b.rdram, w.orb(), kName);
    const std::optional<game::DefeatOrb> o = orb ? std::optional(orb_words(*orb)) : std::nullopt;
    if (o && o->handshake() == DefeatOrb::kGrown) {
        o->set_handshake(DefeatOrb::kRising);
        w.set_counter(200);
        w.set_move_speed(2.0f);
        game::play_sound(b.rdram, b.ctx, 8, gb::kEffectChannel);
    }
    b.self.set_pos(1, b.self.pos(1) + w.move_speed());
    if (orb) {
        orb->set_pos(1, b.self.pos(1));
    }
    w.set_move_speed(game::times(w.move_speed(), kChargingBossRiseDecay.load(b.rdram)));
    if (o && o->handshake() == DefeatOrb::kRising && gb::below(w.move_speed(), kChargingBossRiseSlow.load(b.rdram))) {
        std::int32_t c = b.tick();
        if (c <= 0) {
            gb::set_scene_light_target(b.rdram, 0.0f);
            w.set_counter(60);
            o->set_handshake(DefeatOrb::kShrink);
            light_off(b);
            b.go(kBurst);
            c = 60;
        }
        if (c % 10 == 0) {
            game::play_sound(b.rdram, b.ctx, 30, gb::kSpawnChannel);
        }
    }
    const game::Point tip = draw_rays(b, kGreenRays, o ? o->orb_size() : 0.0f);
    const float red = game::random_float_below(b.rdram, b.ctx, 30), green = game::random_float_below(b.rdram, b.ctx, 50) + 200.0f, blue = game::random_float_below(b.rdram, b.ctx, 30);
    place_lights(b, tip, red, green, blue);
    b.set_player_suspended(true);
    gb::hold_camera(b.rdram, true);
}

// The end of the burst: the flash, then the scene exit's wait or the reward.
void ending(const Boss& b) {
    game::install(b.rdram, b.ctx, game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kHitPuff, gb::position(b.self)), address_of::func_8004F0B0);
    const PlayState play = gb::play(b.rdram);
    if ((play.saved_values(kEndingSwitches) & kRewardEnding) == 0) {
        play.set_alternative_start(1);
        gb::set_scene_light(b.rdram, 255.0f);
        b.w.set_counter(300);
        b.go(kExitWait);
        return;
    }
    game::install(b.rdram, b.ctx, game::spawn_slot(b.rdram, b.ctx, game::kinds::kStageObjects, game::types::kLifePickup, gb::position(b.self)), address_of::func_8002D07C);
    gb::set_scene_light(b.rdram, 255.0f);
    game::free_object(b.rdram, b.ctx, b.slot);
    gb::hold_camera(b.rdram, false);
    b.set_player_suspended(false);
    gb::set_updates(b.rdram, true);
}

// True on the frame the burst ends (the body step is skipped then).
bool burst(const Boss& b) {
    const std::int32_t c = b.tick();
    if (c <= 0) {
        ending(b);
        return true;
    }
    if (c % 5 == 0) {
        game::play_sound(b.rdram, b.ctx, 30, gb::kSpawnChannel);
    }
    if (c == 10) {
        game::play_sound(b.rdram, b.ctx, 29, gb::kEffectChannel);
    }
    const auto orb = game::objects::slot_object(b.rdram, b.w.orb(), kName);
    const game::Point tip = draw_rays(b, kYellowRays, orb ? orb_words(*orb).orb_size() : 0.0f);
    const float red = game::random_float_below(b.rdram, b.ctx, 50) + 200.0f, green = game::random_float_below(b.rdram, b.ctx, 50) + 200.0f, blue = game::random_float_below(b.rdram, b.ctx, 30);
    place_lights(b, tip, red, green, blue);
    gb::hold_camera(b.rdram, true);
    b.set_player_suspended(true);
    return false;
}

void exit_wait(const Boss& b) {
    if (b.tick() <= 0) {
        b.w.set_exit_number(kExitNumber);
        game::install(b.rdram, b.ctx, b.slot, address_of::func_80039E90);
    }
}

// ---- the orb

enum OrbState : std::int32_t { kOrbSetUp = 0, kOrbGrowing = 1, kOrbShimmering = 2, kOrbShrinking = 3, kOrbDone = 4 };

// False while the orb has no model yet (its frame is not counted then).
bool orb_step(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& self) {
    const DefeatOrb w(rdram, self.address());
    switch (self.state()) {
        case kOrbSetUp:
            if (self.model() == GameObject::kNoEntries) {
                return false;
            }
            w.set_contact_bits(6);
            recomp::call<void>(rdram, ctx, func_800242F0, slot, 0u, 4u);
            w.set_frames(0);
            w.set_handshake(0);
            self.set_colour(0, 64);
            self.set_colour(1, 230);
            self.set_colour(2, 64);
            self.set_colour(3, 160);
            w.set_orb_size(kDefeatOrbStartSize.load(rdram));
            game::set_scale(rdram, ctx, slot, w.orb_size());
            self.set_state(kOrbGrowing);
            break;
        case kOrbGrowing:
            w.set_orb_size(game::times(w.orb_size(), kDefeatOrbGrowth.load(rdram)));
            game::set_scale(rdram, ctx, slot, w.orb_size());
            if (w.orb_size() > 1.0f) {
                w.set_handshake(DefeatOrb::kGrown);
                self.set_state(kOrbShimmering);
            }
            break;
        case kOrbShimmering:
            if (w.handshake() == DefeatOrb::kShrink) {
                self.set_state(kOrbShrinking);
            }
            game::set_scale(rdram, ctx, slot, w.frames() % 2 == 0
                          ? game::plus(w.orb_size(), kDefeatOrbShimmer.load(rdram))
                          : w.orb_size());
            break;
        case kOrbShrinking:
            w.set_orb_size(game::times(w.orb_size(), kDefeatOrbShrink.load(rdram)));
            game::set_scale(rdram, ctx, slot, w.orb_size());
            if (w.orb_size() < 0.5f) {
                self.set_flags(self.flags() | objects::kHidden);
                self.set_state(kOrbDone);
            }
            break;
        default: break;  // done, and any other state
    }
    w.set_frames(w.frames() + 1);
    return true;
}

}  // namespace charging_boss_defeat
}  // namespace

Step run_rage_or_defeat_state(const Boss& b) {
    using namespace charging_boss_defeat;
    switch (b.state()) {
        case kRageWait: rage_wait(b); break;
        case kRageStamp: rage_stamp(b); break;
        case kRageTurn: rage_turn(b); break;
        case kRageMessageStart: rage_message_start(b); break;
        case kRageMessage: rage_message(b); break;
        case kDefeatWait: defeat_wait(b); break;
        case kDefeatGlide: defeat_glide(b); break;
        case kDefeatMessage: defeat_message(b); break;
        case kRising: rising(b); break;
        case kBurst: return burst(b) ? Step::kEndFrame : Step::kRan;
        case kExitWait: exit_wait(b); break;
        default: return Step::kNotInRange;
    }
    return Step::kRan;
}

}  // namespace game::charging_boss

// The charging boss's defeat orb: it grows, tells the boss, shimmers while it rises with the
// boss, and shrinks away when the boss bursts.
void func_80052060(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::charging_boss;
    game::objects::run_behaviour(rdram, ctx, 0x20, "func_80052060", [&](std::int32_t slot, const game::GameObject& self) {
        charging_boss_defeat::orb_step(rdram, ctx, slot, self);
    });
}
