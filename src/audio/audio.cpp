/*
 * Carries the game's sound to the device: queue_samples turns 16-bit samples into floats, puts
 * them into the SDL stream that resamples them, and pump_stream moves the result onto the device's
 * queue in the same call. get_frames_remaining measures what still waits in both places. Device,
 * converter, rates and work buffers share g_state under g_mutex, while the volume is a separate
 * atomic. A device and its converter are opened together by open_device, and the converter is
 * built again when the input rate changes.
 */
#include "audio/audio.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace zentorik::audio {
namespace {

constexpr SDL_AudioFormat kFloatFormat = 0x8120;  // 32-bit float, host order
constexpr std::uint16_t kDeviceBufferFrames = 256;
constexpr int kOutputHz = 48000;  // asked of every device; the device's own rate is taken

struct AudioState {
    SDL_AudioDeviceID device = 0;
    SDL_AudioStream* converter = nullptr;
    std::uint32_t input_hz = 48000;
    std::uint32_t output_hz = 48000;
    std::uint32_t output_channels = 2;
    // Caps what get_frames_remaining reports; it starts over at 0, meaning no cap, with a new
    // device or a new input rate.
    std::uint32_t largest_buffer_frames = 0;
    std::vector<float> floats;           // reused converted input
    std::vector<std::uint8_t> output;    // reused converter output
    // Stays true while device is 0 after a failed reopening, which is what lets a later added
    // device be opened.
    bool subsystem_up = false;           // between init and shutdown: a removed device is replaced
};

std::mutex g_mutex;
AudioState g_state;  // guarded by g_mutex
std::atomic<float> g_volume{1.0f};

// Needs g_mutex.
bool rebuild_stream() {
    // A stream's rates are fixed when it is made, so a change means a new one; sound still inside
    // the old one is lost.
    if (g_state.converter != nullptr) {
        SDL_FreeAudioStream(g_state.converter);
        g_state.converter = nullptr;
    }
    // Without a device there is nothing to build for. A rate set before init stays in input_hz,
    // and open_device builds the converter with it later.
    if (g_state.device == 0 || g_state.input_hz == 0 || g_state.output_hz == 0) {
        return false;
    }
    g_state.converter = SDL_NewAudioStream(kFloatFormat, 2, static_cast<int>(g_state.input_hz), kFloatFormat,
                                           static_cast<std::uint8_t>(g_state.output_channels),
                                           static_cast<int>(g_state.output_hz));
    if (g_state.converter == nullptr) {
        std::fprintf(stderr, "SDL_NewAudioStream failed: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

// Needs g_mutex: moves everything the converter has ready onto the device.
bool pump_stream() {
    if (g_state.converter == nullptr || g_state.device == 0) {
        return false;
    }
    // Asks again after each piece, since one call may hand over less than was available.
    for (;;) {
        int available = SDL_AudioStreamAvailable(g_state.converter);
        if (available < 0) {
            std::fprintf(stderr, "SDL_AudioStreamAvailable failed: %s\n", SDL_GetError());
            return false;
        }
        if (available == 0) {
            return true;
        }
        // Grows but never shrinks here, so steady playback soon stops allocating.
        if (g_state.output.size() < static_cast<std::size_t>(available)) {
            g_state.output.resize(static_cast<std::size_t>(available));
        }
        int got = SDL_AudioStreamGet(g_state.converter, g_state.output.data(), available);
        if (got < 0) {
            std::fprintf(stderr, "SDL_AudioStreamGet failed: %s\n", SDL_GetError());
            return false;
        }
        // Without this exit, a stream that reports bytes but yields none would keep the loop
        // turning with the mutex held.
        if (got == 0) {
            return true;
        }
        if (SDL_QueueAudio(g_state.device, g_state.output.data(), static_cast<std::uint32_t>(got)) != 0) {
            std::fprintf(stderr, "SDL_QueueAudio failed: %s\n", SDL_GetError());
            return false;
        }
    }
}

// Needs g_mutex.
void close_device() {
    // Each handle is tested and then zeroed, so this also suits a half-opened device, and a second
    // call does nothing.
    if (g_state.converter != nullptr) {
        SDL_FreeAudioStream(g_state.converter);
        g_state.converter = nullptr;
    }
    if (g_state.device != 0) {
        SDL_ClearQueuedAudio(g_state.device);
        SDL_CloseAudioDevice(g_state.device);
        g_state.device = 0;
    }
}

// Needs g_mutex: opens the default playback device (SDL's audio is up) with its converter and
// starts it. False after printing the reason, with nothing left open.
bool open_device() {
    SDL_AudioSpec want{};
    want.freq = kOutputHz;
    want.format = kFloatFormat;
    want.channels = 2;
    want.samples = kDeviceBufferFrames;
    SDL_AudioSpec have{};
    g_state.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_state.device == 0) {
        std::fprintf(stderr, "SDL_OpenAudioDevice failed: %s\n", SDL_GetError());
        return false;
    }
    g_state.output_hz = static_cast<std::uint32_t>(have.freq);
    g_state.output_channels = have.channels;
    // pump_stream queues the converter's bytes as they are, so the device must take this very
    // format. The check also means a frame is 8 bytes (2 channels of 4) whenever a device is open.
    if (have.format != kFloatFormat || have.channels != 2) {
        std::fprintf(stderr, "Unsupported SDL audio format: format=0x%04X channels=%u\n", have.format,
                     static_cast<unsigned>(have.channels));
        close_device();
        return false;
    }
    if (!rebuild_stream()) {
        close_device();
        return false;
    }
    g_state.largest_buffer_frames = 0;
    // SDL opens a device paused; until this call the queue would fill without being played.
    SDL_PauseAudioDevice(g_state.device, 0);
    const char* driver = SDL_GetCurrentAudioDriver();
    // Whole milliseconds, rounded down: 256 frames at 48000 Hz print as 5.
    unsigned long long buffer_ms =
        g_state.output_hz == 0 ? 0ull : static_cast<unsigned long long>(have.samples) * 1000ull / g_state.output_hz;
    std::printf("Audio initialized: driver=%s, output=%u Hz, stereo float32, device buffer=%u frames (%llums)\n",
                driver != nullptr ? driver : "unknown", g_state.output_hz, static_cast<unsigned>(have.samples),
                buffer_ms);
    std::fflush(stdout);
    return true;
}

}  // namespace

std::uint32_t frames_remaining_at_input(std::uint64_t pending_output_frames, std::uint32_t input_hz,
                                        std::uint32_t output_hz, std::uint32_t largest_buffer_frames) {
    if (output_hz == 0) {
        return 0;
    }
    // Example: 2400 frames pending at 48000 Hz are 1600 at 32000 Hz; less 533 (32000 / 60) that
    // leaves 1067, and a largest buffer of 1000 caps it at 1000. With 600 pending, 400 is below
    // 533 and the result is 0 instead of wrapping round.
    std::uint64_t in_frames = pending_output_frames * input_hz / output_hz;
    std::uint64_t latency = input_hz / 60;
    std::uint64_t result = in_frames > latency ? in_frames - latency : 0;
    if (largest_buffer_frames != 0 && largest_buffer_frames < result) {
        result = largest_buffer_frames;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(result, UINT32_MAX));
}

void convert_samples(std::span<const std::int16_t> samples, float volume, std::span<float> out) {
    // At volume 1 the gain is 1/65536, so a sample of 16384 becomes 0.25 and full scale reaches
    // 0.5, not 1.
    const float gain = volume * 0.5f * (1.0f / 32768.0f);
    // Each step reads a pair and exchanges it. With an odd count the last sample is left out and
    // its place in out is not written.
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        out[i] = gain * static_cast<float>(samples[i + 1]);
        out[i + 1] = gain * static_cast<float>(samples[i]);
    }
}

bool init() {
    std::lock_guard lock(g_mutex);
    // Returns before SDL_InitSubSystem, whose calls SDL counts and expects to be matched by
    // SDL_QuitSubSystem.
    if (g_state.device != 0) {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "SDL audio initialization failed: %s\n", SDL_GetError());
        return false;
    }
    // subsystem_up is still false here, so after a failed init a device added later is ignored.
    if (!open_device()) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    g_state.subsystem_up = true;
    return true;
}

void handle_device_event(const SDL_AudioDeviceEvent& event) {
    std::lock_guard lock(g_mutex);
    if (!g_state.subsystem_up || event.iscapture != 0) {
        return;
    }
    if (event.type == SDL_AUDIODEVICEREMOVED) {
        // which is a device id in a removal but an index in an addition, so it is compared in this
        // branch alone.
        if (g_state.device == 0 || event.which != g_state.device) {
            return;
        }
        std::printf("The audio output device was removed; opening the default device again.\n");
        std::fflush(stdout);
        close_device();
    } else if (event.type != SDL_AUDIODEVICEADDED || g_state.device != 0) {
        return;  // a device added while one is open changes nothing
    }
    // Reached after the open device was removed, or when one was added while none was open.
    if (!open_device()) {
        std::fprintf(stderr, "No audio output device could be opened; the sound comes back when one is added.\n");
    }
}

std::uint32_t open_device_id() {
    std::lock_guard lock(g_mutex);
    return g_state.device;
}

void shutdown() {
    std::lock_guard lock(g_mutex);
    // The device goes before the subsystem does. A queue_samples call that gets the mutex
    // afterwards finds device 0 and returns.
    close_device();
    g_state.subsystem_up = false;
    g_state.floats.clear();
    g_state.floats.shrink_to_fit();
    g_state.output.clear();
    g_state.output.shrink_to_fit();
    g_state.largest_buffer_frames = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void queue_samples(const std::int16_t* samples, std::size_t sample_count) {
    if (samples == nullptr || sample_count < 2) {
        return;
    }
    // Clears the lowest bit to keep whole left/right pairs: 5 samples become 4.
    std::size_t count = sample_count & ~std::size_t{1};
    if (count > kMaxSamplesPerBuffer) {
        std::fprintf(stderr, "Rejected invalid N64 audio buffer: %zu samples (maximum %zu)\n", count,
                     kMaxSamplesPerBuffer);
        return;
    }
    std::lock_guard lock(g_mutex);
    if (g_state.device == 0 || g_state.converter == nullptr) {
        return;
    }
    // count is in samples and a frame is two of them, so 1024 samples count as 512 frames.
    g_state.largest_buffer_frames = std::max(g_state.largest_buffer_frames, static_cast<std::uint32_t>(count / 2));
    if (g_state.floats.size() < count) {
        g_state.floats.resize(count);
    }
    std::span<float> floats(g_state.floats.data(), count);
    convert_samples({samples, count}, g_volume.load(std::memory_order_relaxed), floats);
    if (SDL_AudioStreamPut(g_state.converter, floats.data(), static_cast<int>(count * sizeof(float))) != 0) {
        std::fprintf(stderr, "SDL_AudioStreamPut failed: %s\n", SDL_GetError());
        return;
    }
    // The result is not needed: pump_stream prints its own failures, and the missing device or
    // converter was ruled out above.
    pump_stream();
}

std::uint32_t get_frames_remaining() {
    std::lock_guard lock(g_mutex);
    if (g_state.device == 0 || g_state.output_hz == 0) {
        return 0;
    }
    const std::uint32_t frame_bytes = g_state.output_channels * static_cast<std::uint32_t>(sizeof(float));
    // Both this queue and the converter's available bytes are already at the output rate, so they
    // can be added as frames: 4096 bytes are 512.
    std::uint64_t pending = SDL_GetQueuedAudioSize(g_state.device) / frame_bytes;
    if (g_state.converter != nullptr) {
        int available = SDL_AudioStreamAvailable(g_state.converter);
        if (available > 0) {
            pending += static_cast<std::uint32_t>(available) / frame_bytes;
        }
    }
    return frames_remaining_at_input(pending, g_state.input_hz, g_state.output_hz, g_state.largest_buffer_frames);
}

void set_input_frequency(std::uint32_t hz) {
    if (hz == 0) {
        return;
    }
    std::lock_guard lock(g_mutex);
    // Setting the same rate again must not drop queued sound; without a converter, though, it goes
    // on and tries to build one.
    if (hz == g_state.input_hz && g_state.converter != nullptr) {
        return;
    }
    g_state.input_hz = hz;
    g_state.largest_buffer_frames = 0;
    // What is queued came from the old rate and would be counted at the new one by
    // get_frames_remaining.
    if (g_state.device != 0) {
        SDL_ClearQueuedAudio(g_state.device);
    }
    if (rebuild_stream()) {
        std::printf("Audio input frequency: %u Hz\n", hz);
        std::fflush(stdout);
    }
}

void set_master_volume(float volume) { g_volume.store(std::clamp(volume, 0.0f, 1.0f)); }

float master_volume() { return g_volume.load(); }

}  // namespace zentorik::audio
