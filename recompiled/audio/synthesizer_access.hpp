#pragma once

#include <cstdint>

// How the audio library reaches its synthesizer: through the library word, which holds 0 until
// library init and whatever the game's data holds there before that. Audio thread and start-up.
namespace game::audio {

// The synthesizer the library word leads to, or 0 when the word does not lead to a whole record
// in the console's memory.
std::uint32_t library_synthesizer(const std::uint8_t* rdram);

// True when the synthesizer at synth (0: none) has an output unit in memory and a chunk limit a
// frame can be built with.
bool synthesizer_can_build(const std::uint8_t* rdram, std::uint32_t synth);

}  // namespace game::audio
