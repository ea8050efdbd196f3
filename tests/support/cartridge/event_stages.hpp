#pragma once

#include <cstdint>

#include "support/cartridge/test_stage.hpp"

// The test stages of play's events and the player's special forms.
//
// Stage 9, the save point and the event: a save point whose rectangle holds the character's
// start (its dialog's page and three framed images in the stage's block, its progress flag left
// for the run to set) and the first scene's event controller, which in play spawns its trigger
// and talks when the character comes near it, and which a progress flag hands over to the
// command-list scene (its command list in the code sections: camera, a wait, a conversation,
// actor commands) that saves the progress and leaves for the logo scene.
//
// Stage 10, the stage-10 form: nothing placed; the character is re-created as the form (type 7,
// the character's model with the form's behaviour), which flies on its cone and climbs to the
// stage's top height (its constants in the code sections) a short way above the floor.
namespace test::cartridge {

inline constexpr std::uint32_t kEventStage = 9;
const TestStage& event_stage();

// Where the save point's page lies once stage 9 is loaded; the game reads it through a word
// (kSavePointPage) that lies beyond this block, which the run sets.
std::uint32_t save_point_page();

// The command-list scene's commands, as the code sections hold them.
inline constexpr std::int16_t kCommandListWait = 20;

inline constexpr std::uint32_t kFormStage = 10;
const TestStage& form_stage();
// The character's type as the stage-10 form, and the height above which its climb ends.
inline constexpr std::uint32_t kStage10FormType = 7;
inline constexpr float kStage10TopHeight = 90.0f;

}  // namespace test::cartridge
