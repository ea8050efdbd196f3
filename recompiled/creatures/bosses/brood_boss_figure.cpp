// The figure the brood boss leaves where it dissolved: it fades in while it keeps the character
// 160 away, leaves the reward and starts the victory music; when the character comes within 200 it
// moves five parts of its model in two phases and fades out. Behaviour callback (a0 = slot), game
// thread only.
#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace brood_figure {

namespace bs = game::boss_steps;
namespace obj = game::objects;
using game::BroodFigure;
using game::GameObject;

enum State : std::int32_t { kFadeIn = 0, kWait = 1, kFirstMove = 2, kSecondMove = 3, kFadeOut = 4 };

constexpr std::uint32_t kRewardProgress = 62;
constexpr std::uint32_t kVictoryMusic = 33;
constexpr float kKeepAway = 160.0f;

// The reward above the figure (the first-time reward, tilted, until progress 62 is achieved), and
// the victory music.
void leave_reward(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    std::int32_t s;
    if (bs::achieved(rdram, ctx, kRewardProgress)) {
        s = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, game::types::kLifePickup, {o.pos(0), game::plus(o.pos(1), game::kFigureRewardHeight.load(rdram)), o.pos(2)});
    } else {
        s = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, game::types::kBonusPickup, {o.pos(0), game::plus(o.pos(1), game::kFigureFirstRewardHeight.load(rdram)), o.pos(2), 45.0f});
    }
    if (game::found_object(rdram, s, "func_8005AB14")) {
        game::set_behaviour(rdram, ctx, s, game::address_of::func_8002D07C);
    }
    game::set_music_volume(rdram, ctx, 20000u, 0u);
    game::play_music(rdram, ctx, kVictoryMusic, 0u);
}

// Parts 2, 5 and 6 turn about x and parts 3 and 4 about z, by k either way.
void move_parts(std::uint8_t* rdram, const GameObject& o, double k) {
    const auto turn = [&](std::uint32_t part, std::uint32_t axis, bool forward) {
        if (const auto e = obj::object_entry(rdram, o, part)) {
            const float v = e->anim_rotation(axis);
            e->set_anim_rotation(axis, forward ? game::plus(v, k) : game::minus(v, k));
        }
    };
    turn(2, 0, false);
    turn(5, 0, true);
    turn(6, 0, false);
    turn(3, 2, true);
    turn(4, 2, false);
}

bool run_out(const BroodFigure& w) {
    w.set_countdown(w.countdown() - 1);
    return w.countdown() <= 0;
}

void run_state(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, float dist) {
    const BroodFigure w(rdram, o.address());
    switch (o.state()) {
        case kFadeIn:
            if (o.colour(3) < 255) {
                o.set_colour(3, static_cast<std::uint8_t>(o.colour(3) + 1));
            } else {
                leave_reward(rdram, ctx, o);
                o.set_state(kWait);
            }
            break;
        case kWait:
            if (dist < 200.0f && run_out(w)) {
                w.set_countdown(60);
                o.set_state(kFirstMove);
            }
            break;
        case kFirstMove:
            if (run_out(w)) {
                w.set_countdown(120);
                o.set_state(kSecondMove);
            }
            move_parts(rdram, o, game::kFigurePartStep.load(rdram));
            break;
        case kSecondMove:
            if (run_out(w)) {
                o.set_state(kFadeOut);
            }
            move_parts(rdram, o, 0.5);
            break;
        case kFadeOut:
            o.set_colour(3, static_cast<std::uint8_t>(o.colour(3) - 1));
            if (o.colour(3) == 0) {
                game::free_object(rdram, ctx, slot);
            }
            break;
        default: break;
    }
}

}  // namespace brood_figure
}  // namespace

// The brood boss's victory figure: its state, then (before the fade-out) the push-out of the
// current character.
void func_8005AB14(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace brood_figure;
    obj::run_behaviour(rdram, ctx, 0x48, __func__, [&](std::int32_t slot, const GameObject& o) {
        const float dist = game::distance_between(rdram, ctx, slot, bs::character_slot(rdram));
        run_state(rdram, ctx, slot, o, dist);
        if (o.state() < kFadeOut) {
            recomp::call(rdram, ctx, func_80039FDC, slot, kKeepAway);
        }
    });
}
