/*
 * Passes the game's sample rate and sample buffers to the audio callbacks, and works out how much
 * queued audio to report back. The last rate set is kept here because the length report subtracts
 * a latency derived from it.
 */
#include "n64os/audio_interface.hpp"

#include <cstdio>

#include "n64os/callbacks.hpp"
#include "recomp/rdram.hpp"

namespace n64os {
namespace {

std::uint32_t g_frequency = kDefaultAudioFrequency;

constexpr std::uint32_t kPendingWithoutCallback = 100;

}  // namespace

void default_audio_rate() { ai_set_frequency(kDefaultAudioFrequency); }

void ai_set_frequency(std::uint32_t frequency) {
    if (audio_callbacks().change_sample_rate != nullptr) {
        audio_callbacks().change_sample_rate(frequency);
    }
    g_frequency = frequency;
}

void ai_queue_buffer(std::uint8_t* rdram, std::uint32_t buffer, std::uint32_t byte_count) {
    const std::uint32_t samples = byte_count / 2;
    // The check starts at the word holding the first sample and widens by the bytes skipped:
    // buffer 0x80001002 with 6 bytes is checked as 8 bytes from 0x80001000.
    if (samples > 0 && !recomp::rdram_range_valid(buffer & ~3u, 2ull * samples + (buffer & 3u))) {
        // The output copies the samples on another thread: a buffer past RDRAM is dropped, not read.
        std::fprintf(stderr, "Audio buffer at 0x%08X (%u bytes) lies outside RDRAM; dropped\n", buffer, byte_count);
        return;
    }
    if (samples > 0 && audio_callbacks().push_samples != nullptr) {
        const auto* host = reinterpret_cast<const std::int16_t*>(recomp::rdram_word_address(rdram, buffer));
        audio_callbacks().push_samples(host, samples);
    }
}

std::uint32_t ai_get_length() {
    const auto pending_frames = audio_callbacks().pending_frames;
    const std::uint32_t pending = pending_frames != nullptr ? 4 * pending_frames() : kPendingWithoutCallback;
    // At 32000 Hz this is 2 * 533 = 1066, so 1000 pending frames report 4000 - 1066 = 2934; a
    // smaller backlog stops at 0 instead of wrapping.
    const std::uint32_t latency = 2 * (g_frequency / 60);
    return pending > latency ? pending - latency : 0;
}

std::uint32_t ai_frequency() { return g_frequency; }

}  // namespace n64os
