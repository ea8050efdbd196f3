#pragma once

#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "recompiled/creatures/bosses_records.hpp"

// The flying boss's states, shared by its frame (`flying_boss.cpp`: set-up, intro, recoil and
// defeat) and its attack cycles (`flying_boss_attacks.cpp`). Game thread only.
namespace game::flying_boss {

// Set-up and the intro: the rise out of the ground and the greeting.
inline constexpr std::int32_t kSetUp = 0, kReady = 50, kChoose = 51;
inline constexpr std::int32_t kIntro = 100, kRise = 101, kIntroRest = 102;
inline constexpr std::int32_t kGreeting = 600, kGreetingShown = 601;
// The attack cycles.
inline constexpr std::int32_t kHover = 150, kHoverClimb = 151, kHoverChoice = 152;
inline constexpr std::int32_t kSwoopStart = 200, kSwoop = 201, kBrake = 202, kGlide = 203;
inline constexpr std::int32_t kFollowStart = 250, kFollow = 251, kFollowEnd = 252;
inline constexpr std::int32_t kLungeStart = 300, kLunge = 301;
inline constexpr std::int32_t kSpinnersStart = 350, kSpinners = 351;
inline constexpr std::int32_t kShotsStart = 400, kShots = 401;
inline constexpr std::int32_t kDescentStart = 500, kDescent = 501, kDescentSettle = 502;
// A change of the hit points: recoil, then a charge.
inline constexpr std::int32_t kRecoil = 450, kRecoilDrift = 451, kCharge = 452, kChargeBrake = 453;
// The defeat.
inline constexpr std::int32_t kDefeat = 900, kStagger = 901, kDefeatPause = 902, kDefeatClimb = 903, kFall = 904;
inline constexpr std::int32_t kCrash = 905, kBurstCountdown = 906;
inline constexpr std::int32_t kCrashPose = 1000, kClosingMessage = 1001, kLostPose = 1100, kLostMessage = 1101;

// The selection word's two values.
inline constexpr std::int32_t kCalm = 256, kAgitated = 1343;

// Runs one frame of an attack state; false for a state that is not one of the attacks.
bool run_attack(const boss_steps::Boss& b, const FlyingBoss& w, std::int32_t state);

}  // namespace game::flying_boss
