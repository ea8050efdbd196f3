// The phase timer, an invisible object whose phase word flips between 1 and 2 every 102 frames, and
// the idle figure, which starts one looping animation and then only stands. Behaviour callbacks
// (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_steps.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace cs = game::creature_steps;
using game::GameObject;
using game::PhaseTimerWords;

namespace {
namespace phase_timer {

enum State : std::int32_t { kSetUp = 0, kFlipping = 1, kCounting = 2 };

constexpr std::int32_t kPhaseFrames = 100;
constexpr std::int32_t kLastPhase = 2;

constexpr std::int16_t kFigureAnimBank = 26;
constexpr std::uint32_t kFigureAnimation = 3;

}  // namespace phase_timer
}  // namespace

// Phase timer.
void func_8004681C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace phase_timer;
    game::objects::run_behaviour(rdram, ctx, 0, __func__, [&](std::int32_t, const GameObject& o) {
        const PhaseTimerWords w(rdram, o.address());
        switch (o.state()) {
            case kSetUp:
                w.set_phase(0);
                w.set_counter(kPhaseFrames);
                o.set_state(kFlipping);
                break;
            case kFlipping:
                w.set_phase(w.phase() >= kLastPhase ? 1 : w.phase() + 1);
                o.set_state(kCounting);
                break;
            case kCounting:
                w.set_counter(w.counter() - 1);
                if (w.counter() < 0) {
                    w.set_counter(kPhaseFrames);
                    o.set_state(kFlipping);
                }
                break;
            default:
                break;
        }
    });
}

// Idle figure.
void func_80048BE0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace phase_timer;
    game::objects::run_behaviour(rdram, ctx, 0x18, __func__, [&](std::int32_t slot, const GameObject& o) {
        if (o.state() == 0) {
            o.set_anim_mode(2);
            o.set_anim_bank(kFigureAnimBank);
            game::set_animation(rdram, ctx, slot, kFigureAnimation);
            o.set_state(1);
        }
    });
}
