#pragma once

#include <cstdint>

// The audio interface answered from the front-end's AudioOutputCallbacks. Game threads (the
// game's audio manager) and the Game Start Thread at start: the frequency is a plain value.
namespace n64os {

inline constexpr std::uint32_t kDefaultAudioFrequency = 48000;

// change_sample_rate(48000) when installed; the frequency becomes 48000.
void default_audio_rate();
// change_sample_rate(frequency) when installed; the frequency is kept.
void ai_set_frequency(std::uint32_t frequency);
// Pushes byte_count / 2 sixteen-bit samples from the buffer at its host address in RDRAM; nothing
// when that is 0 or push_samples is not installed.
void ai_queue_buffer(std::uint8_t* rdram, std::uint32_t buffer, std::uint32_t byte_count);
// Bytes still to be played beyond half a video frame of 16-bit stereo samples: 4 x pending_frames
// (100 without the callback) less 2 x (frequency / 60), or 0 when that is not positive.
std::uint32_t ai_get_length();
// The frequency the game last set.
std::uint32_t ai_frequency();

}  // namespace n64os
