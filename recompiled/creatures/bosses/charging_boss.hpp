#pragma once

#include <cstdint>
#include <optional>

#include "creatures/bosses/ground_bosses.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

// The charging boss's frame, shared by the files of its state ranges (the body and intro, the
// fighting states, the rage and defeat). Game thread only.
namespace game::charging_boss {

namespace gb = ground_bosses;

inline constexpr const char* kName = "func_8004F210";

// The boss's states.
enum State : std::int32_t {
    kSetUp = 0,
    kToFight = 50,
    kFightChoice = 51,
    kIntroWait = 100,
    kCameraGlide = 101,
    kWalkIn = 102,
    kGreetingStart = 103,
    kGreeting = 104,
    kRoarStart = 105,
    kRoar = 106,
    // Fighting.
    kStalkStart = 150,
    kStalk = 151,
    kFaceStart = 200,
    kFace = 201,
    kStun = 250,
    kKnockBack = 251,
    kDeathSlide = 252,
    kChargeStart = 300,
    kCharge = 301,
    kFightRoarStart = 350,
    kFightRoar = 351,
    kLineStart = 400,
    kLine = 401,
    kLungeStart = 450,
    kLunge = 451,
    // The rage.
    kRageWait = 500,
    kRageStamp = 501,
    kRageTurn = 502,
    kRageMessageStart = 503,
    kRageMessage = 504,
    // The defeat.
    kDefeatWait = 900,
    kDefeatGlide = 901,
    kDefeatMessage = 902,
    kRising = 903,
    kBurst = 904,
    kExitWait = 905,
};

// The gaits (each is also the number of its animation).
enum Gait : std::int32_t { kStanding = 0, kWalking = 1, kRunning = 2 };

inline constexpr std::uint32_t kGuardedBits = 0x53F, kOpenBits = 0x101;
inline constexpr std::uint32_t kMessageGroup = 14;

// One frame of the boss: its slot and words, the player's slot and object, the distance and
// heading to the player and the wrapped difference from the boss's facing to it.
struct Boss {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject self;
    ChargingBoss w;
    std::int32_t player;
    std::optional<GameObject> player_object;
    float dist;
    float diff;

    std::int32_t state() const { return self.state(); }
    void go(std::int32_t s) const { self.set_state(s); }
    // counter -= 1; the new value.
    std::int32_t tick() const {
        w.set_counter(w.counter() - 1);
        return w.counter();
    }
    bool calm() const { return self.hit_points() > w.rage_threshold(); }
    void turn_to_player(float divisor) const {
        if (player_object) {
            game::turn_toward(rdram, ctx, self.address(), player_object->address(), divisor);
        }
    }
    // The boss's mover: the velocity with the push-out of the stage's sphere test.
    void move() const { recomp::call<void>(rdram, ctx, func_80056894, self.address()); }
    bool met_something() const { return gb::collision(rdram).hits() != 0; }
    void scale_horizontal_velocity(double k) const {
        self.set_velocity(0, game::times(self.velocity(0), k));
        self.set_velocity(2, game::times(self.velocity(2), k));
    }
    bool horizontal_velocity_below(double limit) const {
        return gb::below(self.velocity(0), limit) && gb::below(self.velocity(2), limit);
    }
    void spawn_hit_effect() const { game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kHitPuff, gb::above(self, 30.0f)); }
    void set_player_suspended(bool on) const { gb::suspend(rdram, gb::character_slot(rdram), on, kName); }
};

// What running a state of one range did: not one of the range's states, ran, or ran and ended
// the frame without the body step.
enum class Step { kNotInRange, kRan, kEndFrame };

// The states of each range: set-up and intro; fighting; rage and defeat.
Step run_intro_state(const Boss& b);
Step run_fighting_state(const Boss& b);
Step run_rage_or_defeat_state(const Boss& b);

}  // namespace game::charging_boss
