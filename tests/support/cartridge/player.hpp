#pragma once

#include <cstdint>

// The cartridge's player character and what its code reads: the character types' parameters
// (speeds, the jump, the animation bank), their sounds and timers (game data 1), the character's
// animation bank (game data 2) and its part sequences (game data 3), and the constants of its
// motion (the code sections' data: the stick's diagonal correction, the frictions, degrees to
// radians, the slope's angle). Its model is one of the scene models (scene_models.cpp).
namespace test::cartridge {

class DataArea;

// The character's animation bank (game data 2), which the first scene's second actor plays too,
// and the bank its first actor is given.
inline constexpr std::uint32_t kPlayerAnimationBank = 2, kFirstSceneActorBank = 55;
// How fast the character falls: the velocity it loses each frame in the air.
inline constexpr float kPlayerGravity = 1.0f;

void write_player_constants(std::uint8_t* rdram);
// The camera modes' constants (code sections) and their level tables (game data 1).
void write_camera_mode_constants(std::uint8_t* rdram);
void write_camera_levels(std::uint8_t* rdram);
void write_player_tables(std::uint8_t* rdram);
void write_player_animations(std::uint8_t* rdram, DataArea& area);
// One bank of the character's animations (a form's own bank holds the same).
void write_character_animation_bank(std::uint8_t* rdram, DataArea& area, std::uint32_t bank);
void write_player_sequences(std::uint8_t* rdram);

}  // namespace test::cartridge
