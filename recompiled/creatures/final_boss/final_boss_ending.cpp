// The game's ending, played by the final boss after its defeat (`final_boss_defeat.cpp`), inside
// its frame (`final_boss.cpp`) with the camera placed by hand: three keepsakes come one after the
// other at three points of the arena while sparkles rise there, three gems rise from the floor, the
// central orb rises and flares under bolts of light, the closing message is shown, the boss fades
// out with two flashes, the orb and the gems are told to go, and after a long fade the game goes on
// to its next mode and the boss frees its slot. Game thread only.
#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "creatures/final_boss/final_boss.hpp"
#include "creatures/final_boss/stage_exit.hpp"
#include "events/event_scene.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "scenes/scene_actor.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/stage_object_calls.hpp"

namespace {
namespace final_boss_ending {

namespace bs = game::boss_steps;
namespace obj = game::objects;
using namespace game::final_boss;
using game::CameraState;
using game::FinalBoss;
using game::GameObject;
using game::ScreenFade;

constexpr std::uint32_t kChannel2 = 2;
constexpr std::uint32_t kEndingMusic = 35, kEndingMusicVolume = 20000;
constexpr std::uint32_t kClosingMessageNumber = 6;
constexpr std::uint16_t kWhiteFade = 0xFFFF;
constexpr std::uint32_t kLastFadeFrames = 180;
constexpr std::int16_t kNextMode = 200;
constexpr std::uint16_t kNextStage = 16;
constexpr std::int32_t kStepFrames = 60;
constexpr std::int32_t kSparkleMost = 25, kSparkleLeast = 5;

using game::Point;
// The three points of the arena where the keepsakes come and the gems rise.
constexpr Point kLeftPoint{-250.0f, 50.0f, 500.0f}, kRightPoint{250.0f, 50.0f, 500.0f}, kMiddlePoint{0.0f, 50.0f, 0.0f};
constexpr Point kBossPoint{0.0f, 50.0f, 250.0f};

void set_eye(const CameraState& c, Point eye) {
    c.set_eye(0, eye.x);
    c.set_eye(1, eye.y);
    c.set_eye(2, eye.z);
}

// Three sparkles, one at each point, at the same random offset.
void sparkle_triple(const Boss& b) {
    const std::uint32_t r1 = game::random_number(b.rdram, b.ctx);
    const std::uint32_t r2 = game::random_number(b.rdram, b.ctx);
    const std::uint32_t r3 = game::random_number(b.rdram, b.ctx);
    const float dx = bs::remainder(r1, 50) - 25.0f, dy = bs::remainder(r2, 50), dz = bs::remainder(r3, 50) - 25.0f;
    const Point at[3] = {{dx - 250.0f, dy + 50.0f, dz + 500.0f}, {dx, dy + 50.0f, dz}, {dx + 250.0f, dy + 50.0f, dz + 500.0f}};
    for (const Point& p : at) {
        const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kSparkle, {p.x, p.y, p.z});
        if (game::found_object(b.rdram, s, kName)) {
            game::set_behaviour(b.rdram, b.ctx, s, game::address_of::func_80064608);
        }
    }
}

// The keepsakes by state: the camera's eye and the keepsake's type and point.
struct Keepsake {
    Point eye;
    std::uint32_t type;
    Point at;
};
constexpr Keepsake kFirst{{-350.0f, 50.0f, 600.0f}, 39, kLeftPoint};
constexpr Keepsake kSecond{{350.0f, 50.0f, 600.0f}, 43, kRightPoint};
constexpr Keepsake kThird{{0.0f, 50.0f, -100.0f}, 47, kMiddlePoint};

void keepsake(const Boss& b, const Keepsake& k) {
    set_eye(b.camera(), k.eye);
    const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, game::kinds::kSceneActors, k.type, {k.at.x, k.at.y, k.at.z}, game::ShadowChild::kWithout);
    if (game::found_object(b.rdram, s, kName)) {
        game::set_behaviour(b.rdram, b.ctx, s, game::address_of::func_80064384);
        game::set_scale(b.rdram, b.ctx, s, 0.01f);
    }
}

// ---- the keepsakes ---------------------------------------------------------------------------------

// The first keepsake with the ending's music; the camera drifts up and back, slowing.
void first_keepsake(const Boss& b) {
    const FinalBoss& w = b.w;
    const CameraState c = b.camera();
    if (b.run_out()) {
        game::set_music_volume(b.rdram, b.ctx, kEndingMusicVolume, 0u);
        game::play_music(b.rdram, b.ctx, kEndingMusic, 0);
        c.set_target(0, kBossPoint.x);
        c.set_target(1, kBossPoint.y);
        c.set_target(2, kBossPoint.z);
        keepsake(b, kFirst);
        w.set_countdown(kStepFrames);
        b.go(kSecondKeepsake);
    }
    if (w.countdown() < kStepFrames && w.countdown() % 4 == 0) {
        sparkle_triple(b);
    }
    c.set_eye(1, game::plus_times(c.eye(1), w.speed(), b.data(game::kFinalBossKeepsakeRise)));
    c.set_eye(2, c.eye(2) - w.speed());
    w.set_speed(game::times(w.speed(), b.data(game::kFinalBossKeepsakeDecay)));
}

void next_keepsake(const Boss& b, const Keepsake& k, std::int32_t next) {
    if (b.run_out()) {
        keepsake(b, k);
        b.w.set_countdown(kStepFrames);
        b.go(next);
    }
    if (b.w.countdown() % 4 == 0) {
        sparkle_triple(b);
    }
}

void keepsakes_shown(const Boss& b) {
    if (b.run_out()) {
        b.go(kGemsRise);
        b.w.set_speed(10.0f);
    }
    if (b.w.countdown() % 4 == 0) {
        sparkle_triple(b);
    }
}

// ---- the gems and the orb ----------------------------------------------------------------------------

struct Gem {
    Point at;
    std::uint32_t r, g, b;
    float scale;
};

// Green on the left, red in the middle, blue on the right. Each gem's word in the boss holds -1
// until its spawn gives a slot, so that a failed spawn is never signalled.
void gems(const Boss& b) {
    const Gem all[3] = {{{-250.0f, -49.0f, 500.0f}, 40, 255, 40, game::kFinalBossFirstGemScale.load(b.rdram)},
                        {{0.0f, -49.0f, 0.0f}, 255, 40, 40, game::kFinalBossSecondGemScale.load(b.rdram)},
                        {{250.0f, -49.0f, 500.0f}, 40, 40, 255, 0.01f}};
    for (std::uint32_t i = 0; i < 3; i++) {
        const Gem& g = all[i];
        b.w.set_gem_slots(i, -1);
        const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kGem, {g.at.x, g.at.y, g.at.z}, game::ShadowChild::kWithout);
        const auto gem = game::found_object(b.rdram, s, kName);
        if (!gem) {
            continue;
        }
        b.w.set_gem_slots(i, s);
        b.colour(s, g.r, g.g, g.b, 0);
        recomp::call(b.rdram, b.ctx, func_800248A4, s, g.scale, g.scale, g.scale);
        game::set_behaviour(b.rdram, b.ctx, s, game::address_of::func_80064730);
        game::GemMarker(b.rdram, gem->address()).set_colour_choice(static_cast<std::int32_t>(i));
    }
}

// The camera's drift slows until it falls below the threshold; then the gems rise.
void gems_rise(const Boss& b) {
    const FinalBoss& w = b.w;
    if (bs::below(w.speed(), b.data(game::kFinalBossGemThreshold))) {
        game::play_sound(b.rdram, b.ctx, 98, kChannel2);
        gems(b);
        w.set_countdown(kStepFrames);
        b.go(kOrbComes);
    }
    const CameraState c = b.camera();
    c.set_eye(1, game::plus_times(c.eye(1), w.speed(), b.data(game::kFinalBossGemRise)));
    c.set_eye(2, game::minus_times(c.eye(2), w.speed(), b.data(game::kFinalBossGemRetreat)));
    w.set_speed(game::times(w.speed(), b.data(game::kFinalBossGemDecay)));
}

// The orb at the boss's place; its word holds -1 until its spawn gives a slot.
void orb_comes(const Boss& b) {
    const FinalBoss& w = b.w;
    if (!b.run_out()) {
        return;
    }
    w.set_orb_slot(-1);
    const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, game::kinds::kSceneActors, game::types::kOrb, {kBossPoint.x, kBossPoint.y, kBossPoint.z}, game::ShadowChild::kWithout);
    if (game::found_object(b.rdram, s, kName)) {
        w.set_orb_slot(s);
        game::set_behaviour(b.rdram, b.ctx, s, game::address_of::func_80064998);
        game::set_scale(b.rdram, b.ctx, s, 0.01f);
    }
    w.set_countdown(220);
    w.set_sparkle_count(1);
    b.go(kSparkleBursts);
}

// ---- the bolts of light ----------------------------------------------------------------------------

struct Bolt {
    Point from;
    std::uint32_t outer, inner;
};
constexpr Bolt kBolts[3] = {{kLeftPoint, 0x00FF00FF, 0x80FF80FF},
                            {kRightPoint, 0x0000FFFF, 0x8080FFFF},
                            {kMiddlePoint, 0xFF0000FF, 0xFF8080FF}};

// The bolts' jitter: it rises by one every fourth frame to 25 in the first 100 frames, holds, and
// falls by one a frame to 5 in the last 60.
void update_sparkle_count(const FinalBoss& w) {
    const std::int32_t c = w.countdown();
    const std::int32_t n = w.sparkle_count();
    if (c >= 121) {
        if ((c & 3) == 0 && n < kSparkleMost) {
            w.set_sparkle_count(n + 1);
        }
    } else if (c < 60 && n > kSparkleLeast) {
        w.set_sparkle_count(n - 1);
    }
}

void sparkle_bursts(const Boss& b) {
    const FinalBoss& w = b.w;
    if (b.run_out()) {
        set_eye(b.camera(), {50.0f, -10.0f, -200.0f});
        place_message_window(b.rdram);
        b.go(kClosingMessage);
    }
    if (w.countdown() % 18 == 0) {
        game::play_sound(b.rdram, b.ctx, 30, kChannel2);
    }
    update_sparkle_count(w);
    for (const Bolt& bolt : kBolts) {
        recomp::call(b.rdram, b.ctx, func_80027014, bolt.from.x, bolt.from.y, bolt.from.z, kBossPoint.x, kBossPoint.y,
                     kBossPoint.z, w.sparkle_count(), bolt.outer, bolt.inner, 0xFFFFFFFFu);
    }
}

// ---- the closing message, the fade and the signals ------------------------------------------------

// The camera's eye x less a double of the game's data, in double precision.
void pan(const Boss& b, std::uint32_t step) {
    const CameraState c = b.camera();
    c.set_eye(0, game::minus(c.eye(0), b.data(step)));
}

void closing_message(const Boss& b) {
    const CameraState c = b.camera();
    if (!bs::message_open(b.rdram, b.ctx, kMessageGroup, kClosingMessageNumber)) {
        game::fade_out_music(b.rdram, b.ctx, 255u, 0u);
        bs::set_updates(b.rdram, false);
        game::restore_message_window(b.rdram);
        b.suspend_player();
        b.go(kFadeAway);
        c.set_eye(1, 100.0f);
        c.set_eye(0, 30.0f);
        c.set_eye(2, -300.0f);
    }
    if (c.eye(0) > -50.0f) {
        pan(b, game::kFinalBossMessagePan);
    }
}

// A flash of light: the boss opaque again, the scene's lights dark, light record 1 white at the
// boss's place.
void flash(const Boss& b, bool first) {
    game::play_sound(b.rdram, b.ctx, 29, kChannel2);
    b.self.set_colour(3, 255);
    b.light(0).set_brightness(0.0f);
    b.light(8).set_brightness(0.0f);
    if (first) {
        b.light(0).set_fade_step(3.0f);
        b.light(8).set_fade_step(3.0f);
    }
    bs::light_on(b.rdram, b.ctx, 1, kBossPoint.x, kBossPoint.y, kBossPoint.z, 255.0f, 255.0f, 255.0f);
    const game::GameLight l = b.light(1);
    l.set_target_brightness(0.0f);
    l.set_fade_step(4.0f);
}

// The signal to go, stored in the orb or a gem the boss made; a word that names no slot (a failed
// spawn's -1) gets no store.
void signal_orb(const Boss& b) {
    if (const auto o = game::found_object(b.rdram, b.w.orb_slot(), kName)) {
        game::EndingOrb(b.rdram, o->address()).set_signal(1);
    }
}
void signal_gem(const Boss& b, std::uint32_t i) {
    if (const auto o = game::found_object(b.rdram, b.w.gem_slots(i), kName)) {
        game::GemMarker(b.rdram, o->address()).set_signal(1);
    }
}

void fade_away(const Boss& b) {
    const GameObject& o = b.self;
    o.set_colour(3, static_cast<std::uint8_t>(o.colour(3) - 1));
    if (o.colour(3) == 0) {
        flash(b, true);
        b.w.set_countdown(2);
        b.go(kFlashes);
    }
    pan(b, game::kFinalBossFadePan);
}

// Fades by 4 a frame; the second time the alpha falls below 4 the orb is told to go.
void flashes(const Boss& b) {
    const GameObject& o = b.self;
    o.set_colour(3, static_cast<std::uint8_t>(o.colour(3) - 4));
    if (o.colour(3) < 4) {
        if (b.run_out()) {
            game::play_sound(b.rdram, b.ctx, 34, kChannel2);
            signal_orb(b);
            bs::light_off(b.rdram, b.ctx, 1);
            b.w.set_countdown(30);
            b.go(kGemsGo);
        } else {
            flash(b, false);
        }
    }
    pan(b, game::kFinalBossFlashPan);
}

void gems_go(const Boss& b) {
    if (b.run_out()) {
        for (std::uint32_t i = 0; i < 3; i++) {
            signal_gem(b, i);
        }
        b.w.set_countdown(300);
        b.go(kLastPan);
        const CameraState c = b.camera();
        c.set_eye(1, 10.0f);
        c.set_eye(0, 0.0f);
        c.set_eye(2, -500.0f);
    }
    pan(b, game::kFinalBossSignalPan);
}

void rise_and_retreat(const Boss& b, std::uint32_t rise) {
    const CameraState c = b.camera();
    c.set_eye(1, game::plus(c.eye(1), b.data(rise)));
    c.set_eye(2, c.eye(2) - 1.0f);
}

void last_pan(const Boss& b) {
    if (b.run_out()) {
        game::events::start_coloured_fade(b.rdram, kWhiteFade, ScreenFade::kTowardsCovered, kLastFadeFrames);
        b.go(kLastFade);
    }
    rise_and_retreat(b, game::kFinalBossFadeRise);
}

// Once the screen is white, the game goes on to its next mode and the boss frees its slot.
bool last_fade(const Boss& b) {
    if (game::events::fade_covered(b.rdram)) {
        game::scenes::request_mode(b.rdram, kNextMode);
        game::final_stage::leave_stage(b.rdram, kNextStage);
        game::free_object(b.rdram, b.ctx, b.slot);
        return true;
    }
    rise_and_retreat(b, game::kFinalBossLastRise);
    return false;
}

}  // namespace final_boss_ending
}  // namespace

namespace game::final_boss {

Ending run_ending(const Boss& b) {
    using namespace final_boss_ending;
    switch (b.state()) {
        case kFirstKeepsake: first_keepsake(b); break;
        case kSecondKeepsake: next_keepsake(b, kSecond, kThirdKeepsake); break;
        case kThirdKeepsake: next_keepsake(b, kThird, kKeepsakesShown); break;
        case kKeepsakesShown: keepsakes_shown(b); break;
        case kGemsRise: gems_rise(b); break;
        case kOrbComes: orb_comes(b); break;
        case kSparkleBursts: sparkle_bursts(b); break;
        case kClosingMessage: closing_message(b); break;
        case kFadeAway: fade_away(b); break;
        case kFlashes: flashes(b); break;
        case kGemsGo: gems_go(b); break;
        case kLastPan: last_pan(b); break;
        case kLastFade: return last_fade(b) ? Ending::kFreed : Ending::kRan;
        default: return Ending::kNotInRange;
    }
    return Ending::kRan;
}

}  // namespace game::final_boss
