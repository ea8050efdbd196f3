#pragma once

#include <cstdint>

#include "support/cartridge/test_stage.hpp"

// The actor families' stage: one of each family of pickups, the opening box, a talking character
// of the talking family and its exit without a talk, the appearing, circling and swivelling actors
// and the creatures (a pair, a lone one, wanderers, swimmers, set-ups) on the small stage's floor
// as stage 8, with the game data they read and the conversations the talking character opens.
namespace test::cartridge {

inline constexpr std::uint32_t kActorFamilyStage = 8;
const TestStage& actor_family_stage();

// The talking character: where it stands, its talk index and the message group of each talk
// result (its base + the result).
inline constexpr std::int32_t kTalkerX = 0, kTalkerZ = -110;
inline constexpr std::uint32_t kTalkerTalk = 3, kTalkerMessageBase = 32;
// The stage talk masks' bit of its talk, and the pages of its first talk (result 1: the talk's
// condition not met), of its talk when met again (result 3) and of the talk once the condition is
// met (result 2).
inline constexpr std::uint16_t kTalkerBit = 0x0008;
inline constexpr std::uint16_t kFirstTalkPages = 2, kAgainTalkPages = 1, kMetTalkPages = 1;
// The box's item (a type with no progress bit set in a new game) and the camera rig it spawns as
// it opens, the camera mode while it opens, and the pages of the item's conversation.
inline constexpr std::int16_t kBoxItemType = 30;
inline constexpr std::uint32_t kCameraRigType = 450, kBoxCameraMode = 12;
inline constexpr std::uint16_t kBoxItemPages = 1;

}  // namespace test::cartridge
