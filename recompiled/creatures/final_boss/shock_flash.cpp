// Three effects of the final boss: the shock flash of its jump attack, which fades in, brightens,
// squashes flat and vanishes; the gem markers of its ending, which grow while flashing between
// white and their own colour until the boss signals them, then grow fast and go; and the rising
// blade, a thin red diamond that stands out from the boss's feet and lifts for 16 frames.
// Behaviour callbacks (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/final_boss/part_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace {
namespace shock_flash {

namespace fp = game::final_boss_parts;
namespace bs = game::boss_steps;
namespace cr = game::behaviours;
using game::GameObject;

constexpr std::int32_t kFadeIn = 1, kBrighten = 2, kSquash = 3;
constexpr std::int32_t kGemGrowing = 1, kGemBursting = 2;
constexpr std::int32_t kBladeRising = 1;

constexpr std::int32_t kFlashPhase = 32;
constexpr std::int32_t kGemFlash = 60, kGemSignalled = 255, kGemBurstStep = 15, kGemLeast = 16;
constexpr std::int32_t kBladeLife = 16;
constexpr float kBladeReach = 100.0f, kBladeHalfHeight = 64.0f, kBladeLift = 32.0f, kBladeSide = 5.0f;

// The gem's own colour by its choice: green, red, blue.
constexpr std::uint32_t kGemColours[3][3] = {{40, 255, 40}, {255, 40, 40}, {40, 40, 255}};

void set_scale3(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, float across, float up) {
    recomp::call(rdram, ctx, func_800248A4, slot, across, up, across);
}

void squash(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    const game::ShockFlash w(rdram, o.address());
    w.set_countdown(w.countdown() - 1);
    if (w.countdown() <= 0) {
        game::free_object(rdram, ctx, slot);
    }
    if (w.countdown() == 6) {
        o.set_scale(0, o.scale(0) + o.scale(0));
        o.set_scale(2, o.scale(2) * 0.5f);
    }
    if (w.countdown() == 3) {
        o.set_scale(0, o.scale(0) * 0.25f);
        o.set_scale(2, o.scale(2) * 4.0f);
    }
}

void grow_gem(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    const game::GemMarker w(rdram, o.address());
    if (w.signal() != 0) {
        w.set_flash(kGemSignalled);
        o.set_state(kGemBursting);
    }
    if (w.flash() > 2) {
        w.set_across(game::plus(w.across(), game::kGemMarkerGrowth.load(rdram)));
        w.set_up(game::plus(w.up(), 0.25));
        set_scale3(rdram, ctx, slot, w.across(), w.up());
    }
    w.set_flash(w.flash() - 1);
    if (w.flash() <= 0) {
        w.set_flash(2);
    }
    if ((w.flash() & 1) != 0) {
        fp::set_colour(rdram, ctx, slot, 255, 255, 255, 255);
    } else if (w.colour_choice() >= 0 && w.colour_choice() < 3) {
        const auto& c = kGemColours[w.colour_choice()];
        fp::set_colour(rdram, ctx, slot, c[0], c[1], c[2], 255);
    }
}

void burst_gem(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const game::GemMarker& w) {
    w.set_flash(w.flash() - kGemBurstStep);
    if (w.flash() < kGemLeast) {
        if (w.colour_choice() == 0) {
            game::play_sound(rdram, ctx, 30, 3);
        }
        game::free_object(rdram, ctx, slot);
        return;
    }
    w.set_across(game::plus(w.across(), game::kGemMarkerBurstGrowth.load(rdram)));
    set_scale3(rdram, ctx, slot, w.across(), w.up());
}

// The blade's three outer points, 100 out at its yaw and its two side angles.
void place_blade(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const game::RisingBlade& w) {
    const double p = game::kBladeRadians.load(rdram, 0), q = game::kBladeRadians.load(rdram, 1);
    const float angles[3] = {o.rotation(1), w.side_angle(0), w.side_angle(1)};
    for (std::uint32_t i = 0; i < 3; i++) {
        const float r = game::times_over(angles[i], p, q);
        w.set_point(2 * i, o.pos(0) + kBladeReach * game::sine(rdram, ctx, r));
        w.set_point(2 * i + 1, o.pos(2) + kBladeReach * game::cosine(rdram, ctx, r));
    }
}

void rise(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const game::RisingBlade& w) {
    w.set_life(w.life() - 1);
    if (w.life() <= 0) {
        game::free_object(rdram, ctx, slot);
    }
    o.set_pos(1, o.pos(1) + kBladeLift);
    const float y = o.pos(1);
    fp::quad(rdram, ctx, {w.point(0), y + kBladeHalfHeight, w.point(1)}, {w.point(2), y, w.point(3)},
             {w.point(0), y - kBladeHalfHeight, w.point(1)}, {w.point(4), y, w.point(5)}, 0xFF0000FF, 0x400000FF, 0xFF0000FF,
             0x400000FF);
}

}  // namespace shock_flash
}  // namespace

// The shock flash: fades in for 32 frames, brightens toward orange for 32, then squashes flat
// and vanishes after 32 more.
void func_8006325C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace shock_flash;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::ShockFlash w(rdram, o.address());
        switch (o.state()) {
            case fp::kSetUp:
                game::play_sound(rdram, ctx, 31, 2);
                w.set_countdown(kFlashPhase);
                o.set_state(kFadeIn);
                break;
            case kFadeIn:
            case kBrighten: {
                const bool fading_in = o.state() == kFadeIn;
                w.set_countdown(w.countdown() - 1);
                if (w.countdown() <= 0) {
                    w.set_countdown(kFlashPhase);
                    o.set_state(fading_in ? kBrighten : kSquash);
                }
                if (fading_in) {
                    fp::add_colour(rdram, ctx, slot, 0, 0, 0, 8);
                } else {
                    fp::add_colour(rdram, ctx, slot, 8, 3, 1, 8);
                }
                break;
            }
            case kSquash:
                squash(rdram, ctx, slot, o);
                break;
            default:
                break;
        }
    });
}

// A gem marker of the ending: grows while flashing between white and its colour until the boss
// signals it, then grows fast for 16 frames and goes (the green one with the closing sound).
void func_80064730(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace shock_flash;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::GemMarker w(rdram, o.address());
        switch (o.state()) {
            case fp::kSetUp:
                w.set_flash(kGemFlash);
                w.set_across(game::kGemMarkerScale.load(rdram));
                w.set_up(w.across());
                set_scale3(rdram, ctx, slot, w.across(), w.across());
                o.set_state(kGemGrowing);
                break;
            case kGemGrowing:
                grow_gem(rdram, ctx, slot, o);
                break;
            case kGemBursting:
                burst_gem(rdram, ctx, slot, w);
                break;
            default:
                break;
        }
    });
}

// The rising blade: a red diamond standing 100 out along its yaw, lifted 32 a frame for 16 frames.
void func_800620E0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace shock_flash;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::RisingBlade w(rdram, o.address());
        switch (o.state()) {
            case fp::kSetUp:
                w.set_side_angle(0, cr::wrap_degrees(o.rotation(1) - kBladeSide));
                o.set_pos(1, o.pos(1) - kBladeHalfHeight);
                w.set_side_angle(1, cr::wrap_degrees(o.rotation(1) + kBladeSide));
                place_blade(rdram, ctx, o, w);
                w.set_life(kBladeLife);
                o.set_state(kBladeRising);
                break;
            case kBladeRising:
                rise(rdram, ctx, slot, o, w);
                break;
            default:
                break;
        }
    });
}
