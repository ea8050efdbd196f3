#pragma once

#include <cstddef>
#include <cstdint>

// Audio output: the game's 16-bit stereo samples converted to the host device's float stereo at
// 48000 Hz.
//
// Threads: init and shutdown on the main thread; queue_samples, get_frames_remaining and
// set_input_frequency are the audio callbacks, called on the game's audio path. The device and
// the converter are guarded by the audio mutex.
namespace zentorik::audio {

inline constexpr std::size_t kMaxSamplesPerBuffer = 0x20000;

// Opens the device (float32 stereo at 48000 Hz requested). True when it is open and usable (also
// when it already was); false after printing the reason.
bool init();
void shutdown();

// samples: host pointer to sample_count 16-bit samples (stereo pairs) in RDRAM's host word order.
void queue_samples(const std::int16_t* samples, std::size_t sample_count);
// Stereo frames still queued, counted at the game's sample rate.
std::uint32_t get_frames_remaining();
void set_input_frequency(std::uint32_t hz);

}  // namespace zentorik::audio
