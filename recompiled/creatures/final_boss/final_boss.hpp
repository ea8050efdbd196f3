#pragma once

#include <cstdint>
#include <optional>

#include "creatures/bosses/boss_steps.hpp"
#include "creatures/final_boss/part_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"
#include "stages/stage_object_calls.hpp"

// The final boss's states and one frame of it, shared by its frame (`final_boss.cpp`: the
// preamble, the common tail and the encounter states) and the files of its state ranges: the
// attacks with parts (`final_boss_attacks.cpp`), the evasion, dive, charge and lunge
// (`final_boss_moves.cpp`), the defeat (`final_boss_defeat.cpp`) and the ending
// (`final_boss_ending.cpp`). Game thread only.
namespace game::final_boss {

namespace bs = boss_steps;
namespace fp = final_boss_parts;

inline constexpr const char* kName = "func_8005AF10";

enum State : std::int32_t {
    // The start and the encounter.
    kStart = 0,
    kToReady = 50,
    kReady = 51,  // the common tail's pattern selector starts the next attack
    kOpening = 100,
    kOpeningSweep = 101,
    kOpeningMessage = 102,
    kMidFight = 800,
    kMidFightMessage = 801,
    kStagger = 850,
    kStaggerWait = 851,
    // The attacks with parts.
    kSideAttack = 150,
    kSideAttackRun = 151,
    kFrontAttack = 200,
    kFrontAttackRun = 201,
    // The evasion, the dive, the charge and the lunge.
    kEvade = 250,
    kEvadeRun = 251,
    kDive = 300,
    kDiveHole = 301,
    kDiveShake = 302,
    kDiveSink = 303,
    kDiveUnderground = 304,
    kDiveRise = 305,
    kDiveRest = 306,
    kCharge = 350,
    kChargeRun = 351,
    kChargeHold = 352,
    kChargeBrake = 353,
    kChargeLast = 399,  // the tail's evasion check covers 350 to 399
    kLunge = 400,
    kLungeRun = 401,
    kLungeBrake = 402,
    // The defeat.
    kDefeat = 900,
    kDefeatStill = 901,
    kDefeatBurst = 902,
    kDefeatRing = 903,
    kDefeatPose = 904,
    kDefeatMessage = 905,
    kDefeatWait = 906,
    kDefeatFade = 907,
    // The ending.
    kFirstKeepsake = 908,
    kSecondKeepsake = 909,
    kThirdKeepsake = 910,
    kKeepsakesShown = 911,
    kGemsRise = 912,
    kOrbComes = 913,
    kSparkleBursts = 914,
    kClosingMessage = 915,
    kFadeAway = 916,
    kFlashes = 917,
    kGemsGo = 918,
    kLastPan = 919,
    kLastFade = 920,
};

// The camera modes of the common tail.
enum CameraMode : std::int32_t {
    kCameraFree = 0,
    kCameraFollow = 1,
    kCameraCapture = 2,  // takes the camera's place as its target, then eases as mode 3
    kCameraEase = 3,
    kCameraArena = 4,  // eases toward the arena's fixed view
    kCameraFollowLow = 5,
    kCameraPlaced = 6,  // held; the ending's states place it
};

// One frame of the boss: its slot, object and words, the current character's slot and object,
// and the mover with the stage's push-out. The final boss measures no distance to the character
// (`dist` stays 0).
struct Boss : bs::Boss {
    FinalBoss w;

    std::int32_t state() const { return self.state(); }
    void go(std::int32_t s) const { self.set_state(s); }
    // Counts the state's countdown down; true when it ran out (below 1).
    bool run_out() const { return bs::run_out(rdram, w.countdown_address()); }
    // Velocity x and z times a double of the game's data, in double precision.
    void damp(std::uint32_t factor) const {
        const double k = data(factor);
        self.set_velocity(0, game::times(self.velocity(0), k));
        self.set_velocity(2, game::times(self.velocity(2), k));
    }
    void colour(std::int32_t s, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) const {
        fp::set_colour(rdram, ctx, s, r, g, b, a);
    }
    CameraState camera() const { return CameraState(rdram, kCameraState); }
    GameLight light(std::uint32_t n) const { return bs::light_record(rdram, n); }
};

inline constexpr std::uint32_t kMessageGroup = 0;

// The message window's place for the boss's messages; released with the usual settings
// (`game::restore_message_window`) once a message is read.
inline void place_message_window(std::uint8_t* rdram) {
    const MessageWindow w(rdram, kMessageWindow);
    w.set_y(183);
    w.set_x(75);
}

// Each range's states: false for a state that is not one of the range.
bool run_attack(const Boss& b);  // 150, 151, 200, 201
bool run_move(const Boss& b);    // 250, 251, 300 to 306, 350 to 353, 400 to 402
bool run_defeat(const Boss& b);  // 900 to 907

// The ending's states 908 to 920; kFreed when the last one freed the boss (the frame ends there,
// without the common tail).
enum class Ending { kNotInRange, kRan, kFreed };
Ending run_ending(const Boss& b);

}  // namespace game::final_boss
