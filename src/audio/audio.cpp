#include "audio/audio.hpp"

#include <SDL.h>

#include <cstdio>
#include <mutex>
#include <vector>

namespace zentorik::audio {
namespace {

constexpr int kOutputRate = 48000;
constexpr int kOutputFrameBytes = 2 * static_cast<int>(sizeof(float));

std::mutex g_mutex;
SDL_AudioDeviceID g_device = 0;
SDL_AudioStream* g_stream = nullptr;
std::uint32_t g_input_rate = 32000;

// Needs g_mutex.
void rebuild_stream() {
    if (g_stream != nullptr) {
        SDL_FreeAudioStream(g_stream);
    }
    g_stream = SDL_NewAudioStream(AUDIO_S16SYS, 2, static_cast<int>(g_input_rate), AUDIO_F32SYS, 2, kOutputRate);
    if (g_stream == nullptr) {
        std::fprintf(stderr, "Could not create the audio converter: %s\n", SDL_GetError());
    }
}

}  // namespace

bool init() {
    std::lock_guard lock(g_mutex);
    if (g_device != 0) {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "SDL audio could not be initialised: %s\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioSpec have{};
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_device == 0) {
        std::fprintf(stderr, "The audio device could not be opened: %s\n", SDL_GetError());
        return false;
    }
    rebuild_stream();
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

void shutdown() {
    std::lock_guard lock(g_mutex);
    if (g_stream != nullptr) {
        SDL_FreeAudioStream(g_stream);
        g_stream = nullptr;
    }
    if (g_device != 0) {
        SDL_CloseAudioDevice(g_device);
        g_device = 0;
    }
}

void queue_samples(const std::int16_t* samples, std::size_t sample_count) {
    if (sample_count > kMaxSamplesPerBuffer) {
        std::fprintf(stderr, "Rejected invalid N64 audio buffer: %zu samples (maximum %zu)\n", sample_count,
                     kMaxSamplesPerBuffer);
        return;
    }
    std::size_t count = sample_count & ~std::size_t{1};
    std::vector<std::int16_t> ordered(count);
    for (std::size_t i = 0; i < count; i++) {
        ordered[i] = samples[i ^ 1];  // two samples per host word, the first in its high half
    }
    std::lock_guard lock(g_mutex);
    if (g_device == 0 || g_stream == nullptr || count == 0) {
        return;
    }
    if (SDL_AudioStreamPut(g_stream, ordered.data(), static_cast<int>(count * sizeof(std::int16_t))) != 0) {
        return;
    }
    int available = SDL_AudioStreamAvailable(g_stream);
    if (available > 0) {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(available));
        int got = SDL_AudioStreamGet(g_stream, out.data(), available);
        if (got > 0) {
            SDL_QueueAudio(g_device, out.data(), static_cast<std::uint32_t>(got));
        }
    }
}

std::uint32_t get_frames_remaining() {
    std::lock_guard lock(g_mutex);
    if (g_device == 0) {
        return 0;
    }
    std::uint64_t bytes = SDL_GetQueuedAudioSize(g_device);
    if (g_stream != nullptr) {
        bytes += static_cast<std::uint64_t>(SDL_AudioStreamAvailable(g_stream));
    }
    std::uint64_t output_frames = bytes / kOutputFrameBytes;
    return static_cast<std::uint32_t>(output_frames * g_input_rate / kOutputRate);
}

void set_input_frequency(std::uint32_t hz) {
    std::printf("Audio input frequency: %u Hz\n", hz);
    std::lock_guard lock(g_mutex);
    if (hz == 0) {
        return;
    }
    g_input_rate = hz;
    if (g_device != 0) {
        rebuild_stream();
    }
}

}  // namespace zentorik::audio
