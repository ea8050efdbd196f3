#pragma once

#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "recompiled/creatures/bosses_records.hpp"

// The arena boss's states, shared by its frame (`arena_boss.cpp`: set-up, intro, recoil and
// defeat) and its attacks (`arena_boss_attacks.cpp`). Game thread only.
namespace game::arena_boss {

// Set-up and the intro: the fade-in, the companions, the greetings, the walk and the drop.
inline constexpr std::int32_t kSetUp = 0, kReady = 50, kChoose = 51;
inline constexpr std::int32_t kFadeInStart = 100, kFadeIn = 101, kCompanions = 102;
inline constexpr std::int32_t kGreeting = 1000, kGreetingShown = 1001;
inline constexpr std::int32_t kStandUp = 103, kWalkStart = 104, kWalk = 105, kDrop = 106, kLanded = 107;
inline constexpr std::int32_t kWaitForPlayer = 108, kSecondGreeting = 1050, kSecondGreetingShown = 1051;
// The attacks.
inline constexpr std::int32_t kShots = 150, kShotsAim = 151, kShotsFire = 152;
inline constexpr std::int32_t kFlashes = 200, kFlashesWait = 201, kChase = 202, kFadingChase = 203, kLanding = 204;
inline constexpr std::int32_t kRunStart = 250, kRun = 251, kRunEnd = 252;
inline constexpr std::int32_t kThrowStart = 300, kTakeUp = 301, kPush = 302, kRecall = 303, kThrowEnd = 304;
// A change of the hit points.
inline constexpr std::int32_t kRecoil = 350, kRecoilPause = 351;
// The defeat.
inline constexpr std::int32_t kDefeat = 900, kDefeatPose = 901, kDefeatGlide = 902, kClosingMessage = 903;
inline constexpr std::int32_t kDampedGlide = 904, kExplosions = 905, kEnd = 906, kGone = 907;

// The selection word's values.
inline constexpr std::int32_t kCalm = 256, kFirstAttack = 257, kAgitated = 1343;
// The periodic sound's timer: 14 frames a period, -100 off.
inline constexpr std::int32_t kHumPeriod = 14;

// Runs one frame of an attack state; false for a state that is not one of the attacks.
bool run_attack(const boss_steps::Boss& b, const ArenaBoss& w, std::int32_t state);

}  // namespace game::arena_boss
