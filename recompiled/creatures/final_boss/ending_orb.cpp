// The ending orb, the glowing ball the final boss makes at the centre of the game's ending: it
// waits, swells with a sound, pulses until the boss signals it, then shrinks away and frees its
// slot. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace {
namespace ending_orb {

namespace bs = game::boss_steps;
using game::EndingOrb;
using game::GameObject;

constexpr std::uint32_t kFrameSize = 0x20;

enum State : std::int32_t { kSetUp = 0, kWait = 1, kSwell = 2, kStill = 3, kPulse = 4, kShrink = 5 };

struct Orb {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject self;
    EndingOrb w;

    void go(std::int32_t s) const { self.set_state(s); }
    std::int32_t tick() const {
        w.set_countdown(w.countdown() - 1);
        return w.countdown();
    }
    double data(std::uint32_t address) const { return recomp::load_f64(rdram, address); }

    void set_up() const {
        w.set_countdown(100);
        w.set_scale(game::kEndingOrbStartScale.load(rdram));
        go(kWait);
    }
    void wait() const {
        if (tick() <= 0) {
            game::play_sound(rdram, ctx, 8, 3);
            w.set_countdown(60);
            w.set_growth(game::kEndingOrbFirstGrowth.load(rdram));
            go(kSwell);
        }
    }
    // Grows by a step that shrinks each frame (the step is added before it shrinks).
    void swell() const {
        if (tick() < 1) {
            w.set_countdown(60);
            go(kStill);
        }
        w.set_scale(w.scale() + w.growth());
        w.set_growth(game::times(w.growth(), data(game::kEndingOrbGrowthDecay)));
        game::set_scale(rdram, ctx, slot, w.scale());
    }
    void still() const {
        if (tick() <= 0) {
            w.set_pulse(0);
            go(kPulse);
        }
    }
    // The larger scale every second frame until the boss's signal.
    void pulse() const {
        if (w.signal() != 0) {
            w.set_countdown(30);
            go(kShrink);
            return;
        }
        w.set_pulse(1 - w.pulse());
        game::set_scale(rdram, ctx, slot, w.pulse() == 0 ? game::plus(w.scale(), data(game::kEndingOrbPulse)) : w.scale());
    }
    void shrink() const {
        if (tick() < 1) {
            game::free_object(rdram, ctx, slot);
            return;
        }
        w.set_scale(game::times(w.scale(), data(game::kEndingOrbShrink)));
        game::set_scale(rdram, ctx, slot, w.scale());
    }
};

}  // namespace ending_orb
}  // namespace

// The ending orb: one frame of its state (other states do nothing).
void func_80064998(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace ending_orb;
    game::objects::run_behaviour(rdram, ctx, kFrameSize, __func__, [&](std::int32_t slot, const GameObject& o) {
        const Orb orb{rdram, ctx, slot, o, EndingOrb(rdram, o.address())};
        switch (o.state()) {
            case kSetUp: orb.set_up(); break;
            case kWait: orb.wait(); break;
            case kSwell: orb.swell(); break;
            case kStill: orb.still(); break;
            case kPulse: orb.pulse(); break;
            case kShrink: orb.shrink(); break;
            default: break;
        }
    });
}
