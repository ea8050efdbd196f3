#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <SDL_events.h>

// Audio output: the game's 16-bit stereo buffers, converted to float with the master volume,
// resampled from the game's rate to the device's rate by an SDL audio stream and queued on one
// SDL playback device (queued audio, no SDL callback).
//
// Threads: init, shutdown and handle_device_event on the main thread; queue_samples,
// get_frames_remaining and set_input_frequency are the runtime's audio callbacks, called on game
// threads. One audio mutex serialises them all (and open_device_id); set_master_volume takes no
// lock (one atomic float) and may run anywhere.
// SDL plays the queue on its own thread, where no function of this module runs.
namespace zentorik::audio {

// The largest game buffer accepted, in 16-bit samples.
inline constexpr std::size_t kMaxSamplesPerBuffer = 0x20000;

// Opens the default playback device as 32-bit float stereo at 48000 Hz with 256-frame device
// buffers. True when it is open (also when it already was); false after printing the reason, with
// no device left open, so that every callback then does nothing.
bool init();
// Closes the device and stops SDL's audio subsystem.
void shutdown();
// Main thread, from the event pump: SDL_AUDIODEVICEREMOVED of the open playback device closes it
// and opens the default device again (the sound queued on the old one is lost); when none can be
// opened, the callbacks do nothing until an SDL_AUDIODEVICEADDED of a playback device opens one.
// Other devices' events, capture devices' and any before init or after shutdown change nothing.
void handle_device_event(const SDL_AudioDeviceEvent& event);
// The open playback device's SDL id, 0 when none is open.
std::uint32_t open_device_id();

// samples: host pointer to sample_count 16-bit samples in RDRAM's word order (each 32-bit word
// one left/right pair with its halfwords exchanged). An odd last sample is dropped; a buffer of
// more than kMaxSamplesPerBuffer samples is rejected whole with a message.
void queue_samples(const std::int16_t* samples, std::size_t sample_count);
// Frames still waiting (on the device and in the converter), counted at the game's rate, less one
// sixtieth of a second, and never more than the largest game buffer seen at this rate.
std::uint32_t get_frames_remaining();
// The game's sample rate; 0 is ignored. A new rate drops the queued sound and rebuilds the
// converter.
void set_input_frequency(std::uint32_t hz);
// Clamped to 0..1; read once by each queue_samples.
void set_master_volume(float volume);
float master_volume();

// The arithmetic of get_frames_remaining, for frames pending at the output rate.
std::uint32_t frames_remaining_at_input(std::uint64_t pending_output_frames, std::uint32_t input_hz,
                                        std::uint32_t output_hz, std::uint32_t largest_buffer_frames);
// Fills out (samples.size() floats) with samples in left/right order, scaled by volume / 65536.
void convert_samples(std::span<const std::int16_t> samples, float volume, std::span<float> out);

}  // namespace zentorik::audio
