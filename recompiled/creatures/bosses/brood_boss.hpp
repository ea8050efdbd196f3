#pragma once

#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "shared/game_objects.hpp"

// The brood boss's states and one frame of it, shared by its frame and attack cycle
// (`brood_boss.cpp`) and its hits and defeat (`brood_boss_defeat.cpp`). Game thread only.
namespace game::brood_boss {

inline constexpr const char* kName = "func_80056C20";

// Set-up and the greeting.
inline constexpr std::int32_t kSetUp = 0, kIntro = 100, kAwaitPlayer = 101, kGreetingStart = 102, kGreeting = 103;
inline constexpr std::int32_t kGreetingRest = 104;
// The attack cycle: a summon and a charge in turn, and the leap after a hit.
inline constexpr std::int32_t kReady = 50, kChoose = 51;
inline constexpr std::int32_t kSummonStart = 150, kSummonTurn = 151, kSummon = 152;
inline constexpr std::int32_t kChargeStart = 200, kChargeAim = 201, kChargeRunUp = 202, kCharge = 203, kSkid = 204;
inline constexpr std::int32_t kHaltStart = 205, kHalt = 206;
inline constexpr std::int32_t kLeapStart = 250, kLeapAim = 251, kLeap = 252;
// A hit, and after the tenth the defeat.
inline constexpr std::int32_t kHit = 850, kHitRecoil = 851, kHitRest = 852;
inline constexpr std::int32_t kDefeat = 900, kDefeatPause = 901, kClosingStart = 902, kClosingMessage = 903;
inline constexpr std::int32_t kBurstWait = 904, kRays = 905, kDarkness = 906, kDissolve = 907, kDebrisRain = 908;

inline constexpr std::int32_t kHitsToDefeat = 10;
// The flag that keeps the boss out of the object contact pass (during the greeting and the defeat).
inline constexpr std::uint32_t kOutOfContact = objects::kDefeatMark;
inline constexpr std::uint32_t kMessageGroup = 10;
inline constexpr std::uint32_t kOwnChannel = 2, kEffectChannel = 3;

// One frame of the boss: its slot, the character and the distance to it (the shared frame), its
// words, and the signed turn from its facing to the character in [-180, 180].
struct Frame {
    const boss_steps::Boss& b;
    BroodBoss w;
    float diff;

    const GameObject& self() const { return b.self; }
    void go(std::int32_t state) const { b.self.set_state(state); }
    // countdown -= 1; true when the new value is 0 or less.
    bool run_out() const {
        w.set_countdown(w.countdown() - 1);
        return w.countdown() <= 0;
    }
    // Whether the boss faces the character within n degrees (strictly).
    bool facing(float n) const { return -n < diff && diff < n; }
    void turn_to_player() const { b.turn(16.0f); }
};

// Runs one frame of a state of the hits and the defeat; false for a state outside that range.
bool run_defeat_state(const Frame& f, std::int32_t state);

// The burst of an orbiting blob or a pod: `count` fragments of kind `kind` at the object, each
// (when it has a model) at display list `frame`, half clear, thrown out at ((r mod 2 x spread) -
// spread) x across in x and z and (r mod 60) x up in y, falling as the shared fragment does at
// scale 3.0. A failed spawn is skipped; the object itself is left for the caller to free.
struct FragmentBurst {
    std::uint32_t count;
    std::uint32_t kind;
    std::uint32_t frame;
    std::uint32_t spread;
    double across;
    double up;
};
void burst_into_fragments(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& at, const FragmentBurst& burst,
                          const char* function);

// The pitch ratio of the effect channel for an egg's or blob's sound: 1.0 - n x step, with n the
// boss's hits when the egg was laid.
void egg_pitch(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t hits, std::uint32_t step_address);

}  // namespace game::brood_boss
