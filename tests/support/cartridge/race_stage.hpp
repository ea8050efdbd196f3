#pragma once

#include <cstdint>

#include "support/cartridge/test_stage.hpp"

// The race on test stage 6. The stage loader spawns the race's host there itself and the
// character enters as the racing form (type 8: the character's model with the form's behaviour),
// so the stage places nothing; its block holds the host's prompt pictures (the four countdown
// pictures, the four of the finish and the two of the times, their records at the place the game
// reads them) and the models of the rival and the form, and the game data holds the course (the
// rival's runs, the markers, the finish line across the floor), the constants of the form's
// motion, the host's messages (group 8) and the text of the times.
namespace test::cartridge {

inline constexpr std::uint32_t kRaceStage = 6;
const TestStage& race_stage();

// The course: the character starts at z 120 facing the wall (-z); a racer has finished once it
// is past the finish line, z below this.
inline constexpr float kFinishLine = -60.0f;
// The rival of the first race (level 0) takes this many frames from its start (z 150) to the
// wall's side (z -150): slow enough for a character that drives at once; that of the faster
// race (level 3, progress bit 13) crosses the line long before the character can start.
inline constexpr std::int16_t kFirstRivalFrames = 400, kFastRivalFrames = 90;
// The host's kinds of race: the prize each hands out, the course markers and the rival's level.
inline constexpr std::int32_t kFirstRacePrize = 34, kFastRacePrize = 45;
inline constexpr std::uint32_t kFastRaceMarkers = 7, kFastRaceProgressBit = 13;

// The types the race spawns: the rival, the course markers, the prize, the trail and skid puffs.
inline constexpr std::uint32_t kRivalType = 109, kMarkerType = 56, kPrizeType = 129, kTrailPuffType = 394, kSkidPuffType = 400;
inline constexpr std::uint32_t kRacingFormType = 8;

// The host's words the run's watch reports beside its state: its picture sub-state, the result
// (1 the rival first, 2 the character first) and the race time; and the rival's next waypoint.
inline constexpr std::uint32_t kHostDisplayWord = 0xA8, kHostResultWord = 0xB0, kHostRaceTimeWord = 0xA0;
inline constexpr std::uint32_t kRivalWaypointWord = 0xA0;

}  // namespace test::cartridge
